// The cipher base: key-size test, states, identity properties, form loading,
// ownership, wiping on destruction, XorBlock.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "tests/support/CipherProbes.h"
#include "tests/support/VecFile.h"

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;
using testing::StrEq;
using testing::ThrowsMessage;
using testing::WhenDynamicCastTo;

namespace {

// Drives the cipher base through Blowfish objects, several of them probes whose inner fields can
// be read. Key handling is followed from Init, which sets up the key schedule and the chaining
// vector, to the clearing that a refused key size or the destructor brings about. Other tests
// separate the properties a stored form can change from those it cannot, check that an owner frees
// its components, and try the XOR helper. The shared key has 56 bytes because the largest accepted
// size, 448 bits, needs that many.
const uint8_t Key[56] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                         20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38,
                         39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56};

}  // namespace

// The sizes sit around the edges of the rule: 30 lies in range but is no multiple of 4, 452 is a
// multiple of 4 but too large, and 12 passes although it is not a whole number of bytes. The two
// values above 2^31 would be negative as signed numbers (0xFFFFFFFC is -4), so a signed comparison
// with the upper limit would let them through.
TEST(CipherBase, KeySizeTest) {
    struct Case {
        uint32_t bits;
        bool accepted;
    };
    const Case cases[] = {{0, false},           {30, false}, {449, false}, {452, false}, {0x80000100u, false},
                          {0xFFFFFFFCu, false}, {8, true},   {12, true},   {256, true},  {448, true}};
    for (bool wasInitialised : {false, true}) {
        for (const auto& c : cases) {
            BlowfishProbe bf;
            // With a good key already loaded, the refused Init below must also drop that key, not
            // merely leave the cipher as it was.
            if (wasInitialised) bf.Init(Key, 128, nullptr);
            if (c.accepted) {
                EXPECT_NO_THROW(bf.Init(Key, c.bits, nullptr)) << c.bits;
                EXPECT_TRUE(bf.Initialized());
                continue;
            }
            // The cipher family's exception, not the block cipher's.
            EXPECT_THAT(
                [&] { bf.Init(Key, c.bits, nullptr); },
                testing::Throws<EQEL_cipher>(AllOf(testing::Property(&std::exception::what, StrEq("Invalid key size")),
                                                   Not(WhenDynamicCastTo<const EQEL_blockcipher&>(testing::_)))))
                << c.bits;
            EXPECT_FALSE(bf.Initialized()) << c.bits;
            // All ones is the cleared state of both the vector and the key schedule, so neither
            // the old key nor part of the new one remains.
            EXPECT_EQ(ToHex(bf.StoredIV, 8), "FFFFFFFFFFFFFFFF") << c.bits;
            EXPECT_EQ(bf.PArray[0], 0xFFFFFFFFu) << c.bits;
            uint8_t out[8];
            EXPECT_THROW(bf.Encrypt(Key, out, 8), EQEL_blockcipher) << c.bits;
        }
    }
}

TEST(CipherBase, ModeAndStateAreIndependent) {
    BlowfishProbe bf;
    EXPECT_EQ(bf.CipherMode, cmCBC);
    // The mode belongs to the object and not to the key: Init and Wipe both have to leave it
    // alone.
    bf.CipherMode = cmOFB;
    bf.Init(Key, 64, nullptr);
    EXPECT_EQ(bf.CipherMode, cmOFB);
    bf.Wipe();
    EXPECT_EQ(bf.CipherMode, cmOFB);
    const uint8_t vector[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    // A vector passed to Init goes into two places: StoredIV, the start that Reset returns to, and
    // ChainValue, which moves on as data is processed.
    bf.Init(Key, 64, vector);
    EXPECT_EQ(ToHex(bf.StoredIV, 8), "0807060504030201");
    EXPECT_EQ(ToHex(bf.ChainValue, 8), "0807060504030201");
}

TEST(CipherBase, IdentityPropertiesAndStoredForm) {
    TComponent form(nullptr);
    // The form on the stack owns this object and frees it at the end of the test, so there is no
    // delete here.
    auto* bf = new TQEL_blowfish(&form);
    EXPECT_EQ(bf->PropertyNames(),
              (std::vector<std::string>{"Name", "Tag", "Id", "Algorithm", "MaxKeySize", "BlockSize", "CipherMode"}));
    // Id, Algorithm, MaxKeySize and BlockSize are accepted in the text but have no effect, so a
    // form with stale values still loads. Name and Tag are really set. CipherMode is not mentioned
    // and therefore keeps its default.
    LoadComponentText(*bf,
                      "Name = 'QEL_blowfish1'\n"
                      "Tag = 3\n"
                      "Id = 77\n"
                      "Algorithm = 'Other'\n"
                      "MaxKeySize = 1\n"
                      "BlockSize = 128\n");
    EXPECT_EQ(bf->Name, "QEL_blowfish1");
    EXPECT_EQ(bf->Tag, 3);
    EXPECT_EQ(bf->GetPropertyText("Id"), "5");
    EXPECT_EQ(bf->GetPropertyText("Algorithm"), "Blowfish");
    EXPECT_EQ(bf->GetPropertyText("MaxKeySize"), "448");
    EXPECT_EQ(bf->GetPropertyText("BlockSize"), "64");
    EXPECT_EQ(bf->GetPropertyText("CipherMode"), "cmCBC");
    EXPECT_EQ(bf->CipherMode, cmCBC);
    LoadComponentText(*bf, "CipherMode = cmCFB8bit\n");
    EXPECT_EQ(bf->CipherMode, cmCFB8bit);

    // Malformed forms are refused with EPropertyError, which callers can catch by
    // type, naming the line or the value.
    const struct {
        const char* text;
        const char* named;
    } bad[] = {
        {"CipherMode = cmECB", "not: cmECB"},
        {"Colour = clRed", "Unknown property in line: Colour = clRed"},
        {"Tag = many", "Property Tag needs an integer, not: many"},
        {"Name = 'open", "Badly quoted text in line: Name = 'open"},
        {"just words", "Expected 'Property = value' in line: just words"},
    };
    // One object serves all the bad texts, so the check of CipherMode at the end also shows that
    // none of them changed the mode set before.
    for (const auto& b : bad)
        EXPECT_THAT([&] { LoadComponentText(*bf, b.text); }, ThrowsMessage<EPropertyError>(HasSubstr(b.named)))
            << b.text;
    EXPECT_THAT([&] { bf->SetPropertyText("CipherMode", "cmECB"); },
                ThrowsMessage<EPropertyError>(HasSubstr("cmCBC, cmCFB8bit, cmCFBblock, cmOFB or cmCTR")));
    EXPECT_THAT([&] { bf->GetPropertyText("Colour"); },
                ThrowsMessage<EPropertyError>(StrEq("Unknown property: Colour")));
    EXPECT_EQ(bf->CipherMode, cmCFB8bit);
}

TEST(CipherBase, OwnerDestroysWhatItOwns) {
    auto* form = new TComponent(nullptr);
    auto* a = new TQEL_blowfish(form);
    auto* b = new TQEL_blowfish(form);
    a->Init(Key, 256, nullptr);
    EXPECT_EQ(form->Components().size(), 2u);
    // If b stayed in the owner's list, deleting the form would free it a second time.
    delete b;  // an owned component destroyed early leaves its owner
    EXPECT_EQ(form->Components().size(), 1u);
    delete form;  // frees a; the leak checker of the sanitizer build sees the rest
}

TEST(CipherBase, DestroyingAnInitialisedCipherWipesItsKey) {
    alignas(BlowfishProbe) unsigned char storage[sizeof(BlowfishProbe)];
    // Placement new keeps the storage alive after the destructor has run, so the bytes it leaves
    // behind can still be searched.
    auto* bf = new (storage) BlowfishProbe();
    bf->Init(Key, 448, nullptr);
    uint32_t firstWords[2];
    // The first two words of the key schedule serve as the pattern to search for; they must be
    // copied now, before the destructor clears them.
    std::memcpy(firstWords, bf->PArray, sizeof firstWords);
    bf->~BlowfishProbe();
    // No trace of the key schedule is left in the object's memory.
    const auto* bytes = storage;
    bool found = false;
    // Every byte offset is tried, so the search does not depend on where the schedule lies within
    // the object.
    for (size_t i = 0; i + sizeof firstWords <= sizeof storage; ++i)
        found |= std::memcmp(bytes + i, firstWords, sizeof firstWords) == 0;
    EXPECT_FALSE(found);
}

TEST(CipherBase, XorBlock) {
    uint8_t target[4] = {0xF0, 0x0F, 0xAA, 0x55};
    const uint8_t mask[4] = {0xFF, 0xFF, 0x0F, 0x00};
    XorBlock(target, mask, 0);
    EXPECT_EQ(ToHex(target, 4), "F00FAA55");
    // A count of 3 changes three bytes: F0 ^ FF = 0F, 0F ^ FF = F0 and AA ^ 0F = A5, while the
    // fourth stays 55.
    XorBlock(target, mask, 3);
    EXPECT_EQ(ToHex(target, 4), "0FF0A555");
    // Target and mask may be the same buffer; each byte XORed with itself gives zero.
    XorBlock(target, target, 4);
    EXPECT_EQ(ToHex(target, 4), "00000000");
}
