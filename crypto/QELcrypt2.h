#pragma once
// Bases of the cipher and hash component families, their exceptions and XorBlock.
//
// Class-level queries (identity values, SelfTest) of a concrete class are reached
// without an instance through its nested `Class` (TQEL_blowfish::Class::GetId())
// and through an instance by the virtual operation of the same name (bf.GetId()).

#include <cstdint>
#include <string>

#include "rtl/Component.h"
#include "rtl/Exception.h"
#include "rtl/SecureWipe.h"  // WipeBytes, for key material

class EQEL_cipher : public Exception {
public:
    using Exception::Exception;
};

class EQEL_blockcipher : public EQEL_cipher {
public:
    using EQEL_cipher::EQEL_cipher;
};

class EQEL_hash : public Exception {
public:
    using Exception::Exception;
};

// Chaining mode of a block cipher, one byte. Values above cmCTR may be stored;
// Encrypt and Decrypt then do nothing.
enum TQEL_ciphermode : uint8_t { cmCBC = 0, cmCFB8bit = 1, cmCFBblock = 2, cmOFB = 3, cmCTR = 4 };

// Target[i] ^= Mask[i] for i in [0, Count). Target and Mask may be the same area.
void XorBlock(void* Target, const void* Mask, uint32_t Count);

class TQEL_cipher : public TComponent {
public:
    explicit TQEL_cipher(TComponent* AOwner);
    ~TQEL_cipher() override;

    bool Initialized() const { return FInitialized; }

    virtual int32_t GetId() const = 0;
    virtual std::string GetAlgorithm() const = 0;
    virtual int32_t GetMaxKeySize() const = 0;
    virtual bool SelfTest() const = 0;

    // Wipes an initialised instance, then tests the key size (KeyBits non-zero, a
    // multiple of 4 and at most GetMaxKeySize, compared unsigned), raising
    // EQEL_cipher "Invalid key size" when it fails, and marks the instance
    // initialised. Derived classes call it first and then set their key up.
    virtual void Init(const void* Key, uint32_t KeyBits, const void* Vector);
    virtual void Wipe();
    virtual void Reset() = 0;
    virtual void Encrypt(const void* Input, void* Output, uint32_t Count) = 0;
    virtual void Decrypt(const void* Input, void* Output, uint32_t Count) = 0;
    // Text encryption: the cipher bytes of a text in Base64 form, and back.
    virtual std::string EncryptText(const std::string& Text);
    virtual std::string DecryptText(const std::string& Text);

protected:
    bool FInitialized = false;
};

class TQEL_blockcipher : public TQEL_cipher {
public:
    explicit TQEL_blockcipher(TComponent* AOwner);

    TQEL_ciphermode CipherMode = cmCBC;

    // Route to the routine of CipherMode; a mode byte above cmCTR does nothing.
    void Encrypt(const void* Input, void* Output, uint32_t Count) override;
    void Decrypt(const void* Input, void* Output, uint32_t Count) override;
    // A block cipher enciphers texts in 8-bit cipher feedback whatever CipherMode says.
    std::string EncryptText(const std::string& Text) override;
    std::string DecryptText(const std::string& Text) override;

    virtual int32_t GetBlockSize() const = 0;
    virtual void SetIV(const void* Value) = 0;
    virtual void GetIV(void* Value) = 0;
    virtual void EncryptBlock(const void* Input, void* Output) = 0;
    virtual void DecryptBlock(const void* Input, void* Output) = 0;

    virtual void EncryptCBC(const void* Input, void* Output, uint32_t Count) = 0;
    virtual void DecryptCBC(const void* Input, void* Output, uint32_t Count) = 0;
    virtual void EncryptCFB8bit(const void* Input, void* Output, uint32_t Count) = 0;
    virtual void DecryptCFB8bit(const void* Input, void* Output, uint32_t Count) = 0;
    virtual void EncryptCFBblock(const void* Input, void* Output, uint32_t Count) = 0;
    virtual void DecryptCFBblock(const void* Input, void* Output, uint32_t Count) = 0;
    virtual void EncryptOFB(const void* Input, void* Output, uint32_t Count) = 0;
    virtual void DecryptOFB(const void* Input, void* Output, uint32_t Count) = 0;
    virtual void EncryptCTR(const void* Input, void* Output, uint32_t Count) = 0;
    virtual void DecryptCTR(const void* Input, void* Output, uint32_t Count) = 0;

protected:
    virtual void ScheduleKey(const void* Key, uint32_t KeyBits) = 0;
};

class TQEL_hash : public TComponent {
public:
    explicit TQEL_hash(TComponent* AOwner);
    ~TQEL_hash() override;

    bool Initialized() const { return FInitialized; }

    virtual int32_t GetId() const = 0;
    virtual std::string GetAlgorithm() const = 0;
    virtual int32_t GetHashSize() const = 0;
    virtual bool SelfTest() const = 0;
    virtual void Init() = 0;
    virtual void Final(void* Digest) = 0;
    virtual void Wipe() = 0;
    virtual void Update(const void* Input, uint32_t Count) = 0;

    // Feeds the bytes of Text (NUL bytes included, no terminator).
    void UpdateText(const std::string& Text);

protected:
    bool FInitialized = false;
};
