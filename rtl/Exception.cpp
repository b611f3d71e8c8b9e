/*
 * Returns the stored message, valid as long as the exception lives.
 */
#include "Exception.h"

const char* Exception::what() const noexcept {
    return FMessage.c_str();
}
