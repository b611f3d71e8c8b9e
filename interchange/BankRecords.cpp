#include "interchange/BankRecords.h"

namespace qel::interchange {

// Out of line, so that the two interfaces' tables are built once, here.
RecordSink::~RecordSink() = default;
RecordSource::~RecordSource() = default;

}  // namespace qel::interchange
