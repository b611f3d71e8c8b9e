/*
 * Hands server messages to one process-wide sink, loaded once per message so the null check and
 * call agree.
 */
#include "data/ServerNotices.h"

#include <atomic>

namespace qel::data {

namespace {
std::atomic<ServerNoticeSink> noticeSink{nullptr};
}  // namespace

void setServerNoticeSink(ServerNoticeSink sink) {
    noticeSink = sink;
}

void serverNotice(const QString& text) {
    if (const ServerNoticeSink sink = noticeSink.load()) sink(text);
}

}  // namespace qel::data
