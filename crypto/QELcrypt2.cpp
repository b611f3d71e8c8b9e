/*
 * Holds the parts of the cipher and hash components that do not depend on an algorithm.
 * Constructors publish properties by name, whose readers call the virtual getters of the concrete
 * class. Key setup passes through the size check here, which sets the flag that later block calls
 * test. Encrypt and Decrypt then pick a chaining routine from CipherMode, so the mode can change
 * between calls without a new key.
 */
#include "QELcrypt2.h"

#include "QELconst.h"

// Works in place, byte by byte, so neither pointer needs alignment; a Count of 0 changes nothing.
void XorBlock(void* Target, const void* Mask, uint32_t Count) {
    auto* t = static_cast<uint8_t*>(Target);
    const auto* m = static_cast<const uint8_t*>(Mask);
    for (uint32_t i = 0; i < Count; ++i) t[i] ^= m[i];
}

// ---- TQEL_cipher ----------------------------------------------------------

TQEL_cipher::TQEL_cipher(TComponent* AOwner) : TComponent(AOwner) {
    // Identity properties: the value read is always the class's own; writes are dropped.
    Publish(
        "Id", [this] { return std::to_string(GetId()); }, [](const std::string&) {});
    Publish(
        "Algorithm", [this] { return GetAlgorithm(); }, [](const std::string&) {});
    Publish(
        "MaxKeySize", [this] { return std::to_string(GetMaxKeySize()); }, [](const std::string&) {});
}

// A concrete cipher's destructor wipes an initialised instance; by the time this
// base destructor runs, the derived state is gone already.
TQEL_cipher::~TQEL_cipher() = default;

// Only the checks and bookkeeping; key and vector are left to the derived classes. With a maximum
// of 448 bits, 4 and 448 pass, 450 fails as no multiple of 4, and 452 is too long. The flag is set
// before any schedule exists, so a schedule that fails must call Wipe to clear it, as Blowfish
// does.
void TQEL_cipher::Init(const void* /*Key*/, uint32_t KeyBits, const void* /*Vector*/) {
    // Runs before the size check, so a refused key also discards the previous one. The call is
    // virtual and reaches the derived tables.
    if (FInitialized) Wipe();
    const uint32_t maxBits = static_cast<uint32_t>(GetMaxKeySize());
    if (KeyBits == 0 || KeyBits % 4 != 0 || KeyBits > maxBits) throw EQEL_cipher(QELconst::InvalidKeySize);
    FInitialized = true;
}

// Drops the flag only; an override clears its own key material and then calls its base.
void TQEL_cipher::Wipe() {
    FInitialized = false;
}

// ---- TQEL_blockcipher -----------------------------------------------------

namespace {

// Indexed by the mode's numeric value, so the order must follow the enumeration.
const char* const ModeNames[] = {"cmCBC", "cmCFB8bit", "cmCFBblock", "cmOFB", "cmCTR"};

}  // namespace

TQEL_blockcipher::TQEL_blockcipher(TComponent* AOwner) : TQEL_cipher(AOwner) {
    Publish(
        "BlockSize", [this] { return std::to_string(GetBlockSize()); }, [](const std::string&) {});
    Publish(
        "CipherMode",
        [this]() -> std::string {
            // A value past cmCTR reads as its decimal number, which the setter does not accept
            // back.
            return CipherMode <= cmCTR ? ModeNames[CipherMode] : std::to_string(static_cast<int>(CipherMode));
        },
        [this](const std::string& value) {
            // The match is exact and case-sensitive; "cmcbc" throws and leaves CipherMode as it
            // was.
            for (uint8_t m = cmCBC; m <= cmCTR; ++m)
                if (value == ModeNames[m]) {
                    CipherMode = static_cast<TQEL_ciphermode>(m);
                    return;
                }
            throw EPropertyError("Property CipherMode needs cmCBC, cmCFB8bit, cmCFBblock, cmOFB or cmCTR, not: " +
                                 value);
        });
}

void TQEL_blockcipher::Encrypt(const void* Input, void* Output, uint32_t Count) {
    switch (CipherMode) {
        case cmCBC:
            EncryptCBC(Input, Output, Count);
            break;
        case cmCFB8bit:
            EncryptCFB8bit(Input, Output, Count);
            break;
        case cmCFBblock:
            EncryptCFBblock(Input, Output, Count);
            break;
        case cmOFB:
            EncryptOFB(Input, Output, Count);
            break;
        case cmCTR:
            EncryptCTR(Input, Output, Count);
            break;
        default:
            break;  // an unknown mode byte does nothing
    }
}

void TQEL_blockcipher::Decrypt(const void* Input, void* Output, uint32_t Count) {
    switch (CipherMode) {
        case cmCBC:
            DecryptCBC(Input, Output, Count);
            break;
        case cmCFB8bit:
            DecryptCFB8bit(Input, Output, Count);
            break;
        case cmCFBblock:
            DecryptCFBblock(Input, Output, Count);
            break;
        case cmOFB:
            DecryptOFB(Input, Output, Count);
            break;
        case cmCTR:
            DecryptCTR(Input, Output, Count);
            break;
        // As in Encrypt, Output stays untouched and no error is raised.
        default:
            break;
    }
}

// ---- TQEL_hash ------------------------------------------------------------

TQEL_hash::TQEL_hash(TComponent* AOwner) : TComponent(AOwner) {
    Publish(
        "Id", [this] { return std::to_string(GetId()); }, [](const std::string&) {});
    Publish(
        "Algorithm", [this] { return GetAlgorithm(); }, [](const std::string&) {});
    Publish(
        "HashSize", [this] { return std::to_string(GetHashSize()); }, [](const std::string&) {});
}

TQEL_hash::~TQEL_hash() = default;

// Hashes the string's bytes as stored: embedded zeros count, the terminator does not.
void TQEL_hash::UpdateText(const std::string& Text) {
    Update(Text.data(), static_cast<uint32_t>(Text.size()));
}
