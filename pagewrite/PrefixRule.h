#pragma once
// The rule every page write keeps (qel put, qel import into an existing bank,
// the page editor's save, qel rekey): inside the write's own transaction, once
// no other writer can change the page tables, the bank's pages as they are now
// are judged under the writer's prefix (pages/KeyEvidence.h). A prefix judged
// wrong (the bank was rekeyed meanwhile, or the settings are stale) writes
// nothing, so that no page is ever committed under a prefix other than the
// bank's. A bank without pages takes any prefix.

#include "data/DataError.h"
#include "data/Database.h"
#include "pages/KeyEvidence.h"

#include <QString>

#include <string_view>

namespace qel {

// The prefix was judged wrong on the bank's pages; nothing was written.
class PrefixRefused : public qel::data::DataError {
public:
    PrefixRefused(const QString& text, const KeyEvidence& evidence) : DataError(text), FEvidence(evidence) {}
    const KeyEvidence& evidence() const { return FEvidence; }

private:
    KeyEvidence FEvidence;
};

// In the open transaction, once the table written is held against other
// writers (RowStore::holdOffOtherWriters, which a rekey takes on both): judges the prefix on the
// pages of both tables, reading only until it is judged right. Throws
// PrefixRefused naming `writer` ("qel put") when it is judged wrong.
void requireBankPrefix(qel::data::Database& database, std::string_view contentKeyPrefix, const QString& writer);

}  // namespace qel
