#pragma once
// What a database server says beside its results (PostgreSQL's NOTICE and
// WARNING messages): the server's own words, which a bank's functions and
// triggers choose. Each program decides whether and how to show them; without
// a sink they are dropped, never written raw to a terminal.

#include <QString>

namespace qel::data {

// Called on the thread that ran the statement; must be thread-safe.
using ServerNoticeSink = void (*)(const QString& text);

void setServerNoticeSink(ServerNoticeSink sink);
void serverNotice(const QString& text);

}  // namespace qel::data
