#pragma once
// Texts and values shared by the cipher and hash components.

namespace QELconst {

// The fixed English failure texts of the component family.
inline constexpr const char* InvalidKeySize = "Invalid key size";
inline constexpr const char* CipherNotInitialized = "Cipher not initialized";
inline constexpr const char* HashNotInitialized = "Hash not initialized";

// What a wiped cipher holds in its key material and chaining state, and a wiped hash in its state.
inline constexpr unsigned char CipherWipeByte = 0xFF;
inline constexpr unsigned char HashWipeByte = 0x00;

}  // namespace QELconst
