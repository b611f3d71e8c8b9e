#pragma once
// The desktop's keyring (the Secret Service) through QtKeychain. Each call
// waits for its answer in a local event loop, so a QCoreApplication must exist.

#include "keys/BankKeys.h"

namespace qel::keys {

// Null when no keyring answers (no session bus, no Secret Service, or no
// answer within a few seconds).
std::unique_ptr<BankKeys> keyringBankKeys();

}  // namespace qel::keys
