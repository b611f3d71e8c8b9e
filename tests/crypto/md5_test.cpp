// MD5 against RFC 1321 and longer known answers, every split of the input,
// OpenSSL on random messages, and the component's states and failures.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/md5.h>

#include <cstring>
#include <random>

#include "crypto/QELmd5.h"
#include "tests/support/VecFile.h"

namespace {

// Checks MD5 by sending messages through Init, Update and Final and comparing the digests with
// stored answers and with OpenSSL. Digest is the common path: it feeds the listed pieces in order
// and then whatever is left, possibly 0 bytes, so an empty list means one single Update. The
// pieces must not add up to more than the message, or the remaining length would wrap around. The
// other tests use a probe to look at the counters, the block buffer and the state words, which
// have to be zero whenever the hash is not initialised.
std::vector<uint8_t> Digest(TQEL_md5& h, const std::vector<uint8_t>& msg, const std::vector<size_t>& pieces) {
    h.Init();
    size_t at = 0;
    for (size_t len : pieces) {
        h.Update(msg.data() + at, static_cast<uint32_t>(len));
        at += len;
    }
    h.Update(msg.data() + at, static_cast<uint32_t>(msg.size() - at));
    std::vector<uint8_t> d(16);
    h.Final(d.data());
    return d;
}

// Exposes the digest state to the tests.
class Md5Probe : public TQEL_md5 {
public:
    Md5Probe() : TQEL_md5(nullptr) {}
    using TQEL_md5::BitCountHigh;
    using TQEL_md5::BitCountLow;
    using TQEL_md5::Block;
    using TQEL_md5::BlockFill;
    using TQEL_md5::State;
    // Compares the counters, the fill level, the 64-byte block and the 16 bytes of state with
    // zero. Unlike the ciphers, which are cleared to all ones, a wiped hash holds zeros.
    bool AllZero() const {
        uint8_t zero[64] = {};
        return BitCountHigh == 0 && BitCountLow == 0 && BlockFill == 0 && std::memcmp(Block, zero, 64) == 0 &&
               std::memcmp(State, zero, 16) == 0;
    }
};

}  // namespace

TEST(Md5, KnownAnswersInEverySplit) {
    // One object is reused for all records, so each Digest call also relies on Init clearing what
    // the previous message left.
    TQEL_md5 h(nullptr);
    for (const auto& rec : ReadVecFile("md5.vec")) {
        const auto msg = rec.Hex("Msg");
        const std::string want = ToHex(rec.Hex("Digest"));
        EXPECT_EQ(ToHex(Digest(h, msg, {})), want) << rec.Where();
        // Every split into two pieces, and byte-by-byte feeding.
        for (size_t cut = 0; cut <= msg.size(); ++cut)
            ASSERT_EQ(ToHex(Digest(h, msg, {cut})), want) << rec.Where() << " split at " << cut;
        // These pieces cover the whole message, so the last Update inside Digest gets 0 bytes and
        // must not disturb the result.
        std::vector<size_t> ones(msg.size(), 1);
        EXPECT_EQ(ToHex(Digest(h, msg, ones)), want) << rec.Where() << " byte by byte";
    }
}

TEST(Md5, MatchesOpenSslOnRandomMessagesInRandomPieces) {
    // A fixed seed gives the same messages and cuts on each run, so a failure can be repeated.
    std::mt19937 rng(20261215);
    TQEL_md5 h(nullptr);
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> msg(rng() % 5001);
        for (auto& b : msg) b = static_cast<uint8_t>(rng());
        std::vector<size_t> pieces;
        for (size_t left = msg.size(); left > 0;) {
            // Pieces run from 0 to 199 bytes. Some are empty, some stay inside a 64-byte block and
            // some span several blocks, so the buffered and the direct paths both get used. A zero
            // length leaves the remainder unchanged and the loop simply draws again.
            const size_t len = std::min<size_t>(left, rng() % 200);
            pieces.push_back(len);
            left -= len;
        }
        uint8_t want[16];
        MD5(msg.data(), msg.size(), want);
        ASSERT_EQ(ToHex(Digest(h, msg, pieces)), ToHex(want, 16)) << "length " << msg.size();
    }
}

TEST(Md5, TextsAreHashedAsTheirBytesIncludingNul) {
    TQEL_md5 h(nullptr);
    // The explicit length 3 is needed: built from the literal alone, the string would end at the
    // NUL and hold just "a".
    const std::string text("a\0b", 3);
    uint8_t got[16], want[16];
    h.Init();
    h.UpdateText(text);
    h.Final(got);
    MD5(reinterpret_cast<const uint8_t*>(text.data()), text.size(), want);
    EXPECT_EQ(ToHex(got, 16), ToHex(want, 16));
}

TEST(Md5, InitDiscardsWhatWasFed) {
    TQEL_md5 h(nullptr);
    uint8_t d[16];
    h.Init();
    // These 70 bytes fill one block and leave 6 over, so the second Init has to discard both a
    // changed state and a partly filled buffer.
    h.UpdateText("something else entirely, longer than one block of sixty-four bytes....");
    h.Init();
    h.UpdateText("abc");
    h.Final(d);
    EXPECT_EQ(ToHex(d, 16), "900150983CD24FB0D6963F7D28E17F72");
}

// Each case has two steps: prepare brings the hash into an uninitialised state, and call then
// makes the one use that must fail. Even an Update of 0 bytes has to throw, so the state is tested
// before the length.
TEST(Md5, UninitialisedUseFailsAndChangesNothing) {
    struct Case {
        const char* name;
        void (*prepare)(TQEL_md5&);
        void (*call)(TQEL_md5&);
    };
    const Case cases[] = {
        {"Update before Init", [](TQEL_md5&) {}, [](TQEL_md5& h) { h.Update("x", 1); }},
        {"Update of 0 bytes before Init", [](TQEL_md5&) {}, [](TQEL_md5& h) { h.Update(nullptr, 0); }},
        {"empty UpdateText before Init", [](TQEL_md5&) {}, [](TQEL_md5& h) { h.UpdateText(""); }},
        {"Final before Init", [](TQEL_md5&) {},
         [](TQEL_md5& h) {
             uint8_t d[16];
             h.Final(d);
         }},
        {"second Final",
         [](TQEL_md5& h) {
             uint8_t d[16];
             h.Init();
             h.Final(d);
         },
         [](TQEL_md5& h) {
             uint8_t d[16];
             h.Final(d);
         }},
        {"Update after Wipe",
         [](TQEL_md5& h) {
             h.Init();
             h.UpdateText("abc");
             h.Wipe();
         },
         [](TQEL_md5& h) { h.UpdateText("abc"); }},
    };
    for (const auto& c : cases) {
        // The probe is passed to the cases as a plain TQEL_md5, while its inner fields stay
        // readable here for the check afterwards.
        Md5Probe h;
        c.prepare(h);
        EXPECT_THAT([&] { c.call(h); }, testing::ThrowsMessage<EQEL_hash>(testing::StrEq("Hash not initialized")))
            << c.name;
        EXPECT_FALSE(h.Initialized()) << c.name;
        EXPECT_TRUE(h.AllZero()) << c.name;
    }
}

TEST(Md5, FinalLeavesTheStateWipedAndUntouchedDigestOnFailure) {
    Md5Probe h;
    uint8_t d[16];
    h.Init();
    h.UpdateText("abc");
    EXPECT_TRUE(h.Initialized());
    h.Final(d);
    EXPECT_FALSE(h.Initialized());
    EXPECT_TRUE(h.AllZero());

    uint8_t untouched[16];
    std::memset(untouched, 0xAA, 16);
    // The first Final ended the hash, so this one must throw before writing anything; the 0xAA
    // filling would reveal a partial write.
    EXPECT_THROW(h.Final(untouched), EQEL_hash);
    for (uint8_t b : untouched) EXPECT_EQ(b, 0xAA);
}

TEST(Md5, BitCountCarriesIntoTheHighWord) {
    Md5Probe h;
    h.Init();
    // Setting the counter by hand saves feeding 512 MiB. The two characters add 16 bits:
    // 0xFFFFFFF8 + 16 = 0x100000008, which leaves 8 in the low word and carries 1 into the high
    // word.
    h.BitCountLow = 0xFFFFFFF8u;  // 8 bits below 2^32
    h.UpdateText("ab");
    EXPECT_EQ(h.BitCountHigh, 1u);
    EXPECT_EQ(h.BitCountLow, 8u);
}

// The class answers without an instance and must agree with the object. Sizes are in bits, so 128
// stands for the 16-byte digest. Loading a form changes the name but not the identity values.
TEST(Md5, ClassQueriesAgreeWithTheInstanceAndIgnoreWrites) {
    TQEL_md5 h(nullptr);
    EXPECT_TRUE(TQEL_md5::Class::SelfTest());
    EXPECT_TRUE(h.SelfTest());
    EXPECT_EQ(TQEL_md5::Class::GetId(), 16);
    EXPECT_EQ(TQEL_md5::Class::GetAlgorithm(), "MD5");
    EXPECT_EQ(TQEL_md5::Class::GetHashSize(), 128);
    LoadComponentText(h, "Name = 'Hash1'\nId = 99\nAlgorithm = 'SHA1'\nHashSize = 160\n");
    EXPECT_EQ(h.Name, "Hash1");
    EXPECT_EQ(h.GetPropertyText("Id"), "16");
    EXPECT_EQ(h.GetPropertyText("Algorithm"), "MD5");
    EXPECT_EQ(h.GetPropertyText("HashSize"), "128");
    EXPECT_EQ(h.GetId(), TQEL_md5::Class::GetId());
    EXPECT_EQ(h.GetHashSize(), TQEL_md5::Class::GetHashSize());
}
