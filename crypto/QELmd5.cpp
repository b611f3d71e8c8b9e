/*
 * Computes MD5 digests from input fed in pieces of any size. Init sets the starting state, Update
 * gathers bytes in Block and has Compress fold each full 64 bytes into State, and Final pads the
 * message, appends its bit length and writes State out. BlockFill stays between 0 and 63 between
 * calls, and the bytes of Block past it have to be zero, because the padding relies on that.
 * Update and Final throw EQEL_hash unless Init has run since the last Wipe or Final.
 */
#include "QELmd5.h"

#include <cstring>

#include "QELconst.h"

namespace {

// The count n has to lie in 1 to 31, since a shift by 32 is undefined; the steps use 4 to 23. For
// example, Rotl(0x80000001, 4) is 0x18.
inline uint32_t Rotl(uint32_t x, int n) {
    return x << n | x >> (32 - n);
}

// The four auxiliary functions of RFC 1321.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) {
    return z ^ (x & (y ^ z));
}
// y ^ z does not wait for x, the newest word of the chain.
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) {
    return x ^ (y ^ z);
}
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) {
    return y ^ (x | ~z);
}

// The message word and constant are added first: they do not wait for b, c and d.
#define QEL_MD5_STEP(f, a, b, c, d, x, t, s) \
    a += (x) + (t);                          \
    a += f(b, c, d);                         \
    a = b + Rotl(a, s)

// G(b, c, d) = (b & d) | (c & ~d): the two halves share no bits, so they can be
// added one after the other, and c & ~d does not wait for b.
#define QEL_MD5_STEP_G(a, b, c, d, x, t, s) \
    a += (x) + (t);                         \
    a += (c) & ~(d);                        \
    a += (b) & (d);                         \
    a = b + Rotl(a, s)

const uint8_t DigestOfAbc[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                 0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
const uint8_t DigestOfAlphabet[16] = {0xc3, 0xfc, 0xd3, 0xd7, 0x61, 0x92, 0xe4, 0x00,
                                      0x7d, 0xfb, 0x49, 0x6c, 0xca, 0x67, 0xe1, 0x3b};

void RequireInitialized(bool initialized) {
    if (!initialized) throw EQEL_hash(QELconst::HashNotInitialized);
}

}  // namespace

TQEL_md5::TQEL_md5(TComponent* AOwner) : TQEL_hash(AOwner) {}

TQEL_md5::~TQEL_md5() {
    if (FInitialized) Wipe();
}

void TQEL_md5::Init() {
    // Wipe comes first because it overwrites State and clears FInitialized. It also fills Block
    // with HashWipeByte, which must be 0 for Final's padding to be right.
    Wipe();
    State[0] = 0x67452301;
    State[1] = 0xEFCDAB89;
    State[2] = 0x98BADCFE;
    State[3] = 0x10325476;
    FInitialized = true;
}

void TQEL_md5::Wipe() {
    BitCountHigh = BitCountLow = BlockFill = 0;
    WipeBytes(Block, QELconst::HashWipeByte, sizeof Block);
    WipeBytes(State, QELconst::HashWipeByte, sizeof State);
    FInitialized = false;
}

void TQEL_md5::Update(const void* Input, uint32_t Count) {
    RequireInitialized(FInitialized);
    const uint32_t bitsLow = Count << 3;
    // The length is a 64-bit count of bits in two halves: these are the three bits that Count << 3
    // drops. A Count of 0x20000001 adds 8 to the low half and 1 to the high.
    BitCountHigh += Count >> 29;
    BitCountLow += bitsLow;
    // A wrapped unsigned sum is smaller than what was added: 0xFFFFFFF8 + 16 gives 8, so one is
    // carried.
    if (BitCountLow < bitsLow) ++BitCountHigh;

    const auto* in = static_cast<const uint8_t*>(Input);
    while (Count > 0) {
        // room is at least 1, because a block that fills is compressed at once and BlockFill
        // returns to 0. With BlockFill 60 and Count 70, 4 bytes finish the block, 64 make another
        // and 2 stay waiting.
        const uint32_t room = 64 - BlockFill;
        if (Count < room) {
            std::memcpy(Block + BlockFill, in, Count);
            BlockFill += Count;
            return;
        }
        std::memcpy(Block + BlockFill, in, room);
        in += room;
        Count -= room;
        Compress();
    }
}

void TQEL_md5::Final(void* Digest) {
    RequireInitialized(FInitialized);
    Block[BlockFill] = 0x80;  // the rest of the block is zero already
    // The length takes bytes 56 to 63. At BlockFill 55 the marker still fits before it; from 56 on
    // this block is compressed as it is and the length goes into the next, freshly zeroed one.
    if (BlockFill >= 56) Compress();
    for (int i = 0; i < 4; ++i) {
        Block[56 + i] = static_cast<uint8_t>(BitCountLow >> (8 * i));
        Block[60 + i] = static_cast<uint8_t>(BitCountHigh >> (8 * i));
    }
    Compress();
    auto* out = static_cast<uint8_t*>(Digest);
    for (int w = 0; w < 4; ++w)
        for (int i = 0; i < 4; ++i) out[4 * w + i] = static_cast<uint8_t>(State[w] >> (8 * i));
    Wipe();
}

// Works on the full 64 bytes of Block. Each step changes only its first-named variable, and the
// argument order rotates from line to line, so no values need moving; the order of steps is fixed,
// as each uses the result of the one before.
void TQEL_md5::Compress() {
    // The block is read as sixteen little-endian words, straight from Block.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "MD5 words are read little-endian");
    auto word = [this](int j) {
        uint32_t w;
        std::memcpy(&w, Block + 4 * j, 4);
        return w;
    };

    uint32_t a = State[0], b = State[1], c = State[2], d = State[3];

    QEL_MD5_STEP(F, a, b, c, d, word(0), 0xd76aa478, 7);
    QEL_MD5_STEP(F, d, a, b, c, word(1), 0xe8c7b756, 12);
    QEL_MD5_STEP(F, c, d, a, b, word(2), 0x242070db, 17);
    QEL_MD5_STEP(F, b, c, d, a, word(3), 0xc1bdceee, 22);
    QEL_MD5_STEP(F, a, b, c, d, word(4), 0xf57c0faf, 7);
    QEL_MD5_STEP(F, d, a, b, c, word(5), 0x4787c62a, 12);
    QEL_MD5_STEP(F, c, d, a, b, word(6), 0xa8304613, 17);
    QEL_MD5_STEP(F, b, c, d, a, word(7), 0xfd469501, 22);
    QEL_MD5_STEP(F, a, b, c, d, word(8), 0x698098d8, 7);
    QEL_MD5_STEP(F, d, a, b, c, word(9), 0x8b44f7af, 12);
    QEL_MD5_STEP(F, c, d, a, b, word(10), 0xffff5bb1, 17);
    QEL_MD5_STEP(F, b, c, d, a, word(11), 0x895cd7be, 22);
    QEL_MD5_STEP(F, a, b, c, d, word(12), 0x6b901122, 7);
    QEL_MD5_STEP(F, d, a, b, c, word(13), 0xfd987193, 12);
    QEL_MD5_STEP(F, c, d, a, b, word(14), 0xa679438e, 17);
    QEL_MD5_STEP(F, b, c, d, a, word(15), 0x49b40821, 22);

    // This round takes the words from 1 on in strides of 5, modulo 16: 1, 6, 11, 0.
    QEL_MD5_STEP_G(a, b, c, d, word(1), 0xf61e2562, 5);
    QEL_MD5_STEP_G(d, a, b, c, word(6), 0xc040b340, 9);
    QEL_MD5_STEP_G(c, d, a, b, word(11), 0x265e5a51, 14);
    QEL_MD5_STEP_G(b, c, d, a, word(0), 0xe9b6c7aa, 20);
    QEL_MD5_STEP_G(a, b, c, d, word(5), 0xd62f105d, 5);
    QEL_MD5_STEP_G(d, a, b, c, word(10), 0x02441453, 9);
    QEL_MD5_STEP_G(c, d, a, b, word(15), 0xd8a1e681, 14);
    QEL_MD5_STEP_G(b, c, d, a, word(4), 0xe7d3fbc8, 20);
    QEL_MD5_STEP_G(a, b, c, d, word(9), 0x21e1cde6, 5);
    QEL_MD5_STEP_G(d, a, b, c, word(14), 0xc33707d6, 9);
    QEL_MD5_STEP_G(c, d, a, b, word(3), 0xf4d50d87, 14);
    QEL_MD5_STEP_G(b, c, d, a, word(8), 0x455a14ed, 20);
    QEL_MD5_STEP_G(a, b, c, d, word(13), 0xa9e3e905, 5);
    QEL_MD5_STEP_G(d, a, b, c, word(2), 0xfcefa3f8, 9);
    QEL_MD5_STEP_G(c, d, a, b, word(7), 0x676f02d9, 14);
    QEL_MD5_STEP_G(b, c, d, a, word(12), 0x8d2a4c8a, 20);

    // Here the words start at 5 and advance by 3, modulo 16; the last round starts at 0 and
    // advances by 7.
    QEL_MD5_STEP(H, a, b, c, d, word(5), 0xfffa3942, 4);
    QEL_MD5_STEP(H, d, a, b, c, word(8), 0x8771f681, 11);
    QEL_MD5_STEP(H, c, d, a, b, word(11), 0x6d9d6122, 16);
    QEL_MD5_STEP(H, b, c, d, a, word(14), 0xfde5380c, 23);
    QEL_MD5_STEP(H, a, b, c, d, word(1), 0xa4beea44, 4);
    QEL_MD5_STEP(H, d, a, b, c, word(4), 0x4bdecfa9, 11);
    QEL_MD5_STEP(H, c, d, a, b, word(7), 0xf6bb4b60, 16);
    QEL_MD5_STEP(H, b, c, d, a, word(10), 0xbebfbc70, 23);
    QEL_MD5_STEP(H, a, b, c, d, word(13), 0x289b7ec6, 4);
    QEL_MD5_STEP(H, d, a, b, c, word(0), 0xeaa127fa, 11);
    QEL_MD5_STEP(H, c, d, a, b, word(3), 0xd4ef3085, 16);
    QEL_MD5_STEP(H, b, c, d, a, word(6), 0x04881d05, 23);
    QEL_MD5_STEP(H, a, b, c, d, word(9), 0xd9d4d039, 4);
    QEL_MD5_STEP(H, d, a, b, c, word(12), 0xe6db99e5, 11);
    QEL_MD5_STEP(H, c, d, a, b, word(15), 0x1fa27cf8, 16);
    QEL_MD5_STEP(H, b, c, d, a, word(2), 0xc4ac5665, 23);

    QEL_MD5_STEP(I, a, b, c, d, word(0), 0xf4292244, 6);
    QEL_MD5_STEP(I, d, a, b, c, word(7), 0x432aff97, 10);
    QEL_MD5_STEP(I, c, d, a, b, word(14), 0xab9423a7, 15);
    QEL_MD5_STEP(I, b, c, d, a, word(5), 0xfc93a039, 21);
    QEL_MD5_STEP(I, a, b, c, d, word(12), 0x655b59c3, 6);
    QEL_MD5_STEP(I, d, a, b, c, word(3), 0x8f0ccc92, 10);
    QEL_MD5_STEP(I, c, d, a, b, word(10), 0xffeff47d, 15);
    QEL_MD5_STEP(I, b, c, d, a, word(1), 0x85845dd1, 21);
    QEL_MD5_STEP(I, a, b, c, d, word(8), 0x6fa87e4f, 6);
    QEL_MD5_STEP(I, d, a, b, c, word(15), 0xfe2ce6e0, 10);
    QEL_MD5_STEP(I, c, d, a, b, word(6), 0xa3014314, 15);
    QEL_MD5_STEP(I, b, c, d, a, word(13), 0x4e0811a1, 21);
    QEL_MD5_STEP(I, a, b, c, d, word(4), 0xf7537e82, 6);
    QEL_MD5_STEP(I, d, a, b, c, word(11), 0xbd3af235, 10);
    QEL_MD5_STEP(I, c, d, a, b, word(2), 0x2ad7d2bb, 15);
    QEL_MD5_STEP(I, b, c, d, a, word(9), 0xeb86d391, 21);

    // The result is added to the state the block began with, which chains it to all blocks before.
    State[0] += a;
    State[1] += b;
    State[2] += c;
    State[3] += d;
    BlockFill = 0;
    std::memset(Block, 0, sizeof Block);  // Block stays live, so a plain store will do
}

bool TQEL_md5::Class::SelfTest() {
    TQEL_md5 hash(nullptr);
    uint8_t digest[16];
    bool ok = true;
    hash.Init();
    hash.UpdateText("abc");
    hash.Final(digest);
    ok &= std::memcmp(digest, DigestOfAbc, 16) == 0;
    // Init is needed again because Final wiped the object; reusing it also checks that nothing of
    // the first message remains.
    hash.Init();
    hash.UpdateText("abcdefghijklmnopqrstuvwxyz");
    hash.Final(digest);
    ok &= std::memcmp(digest, DigestOfAlphabet, 16) == 0;
    return ok;
}
