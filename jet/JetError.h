#pragma once
// The one error type of the Jet reader: a message naming the file and what is
// wrong with it, fit to show to the user as it is.

#include "rtl/Exception.h"

namespace qel {

class EJetError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace qel
