#pragma once
// A bank's content as plain records, the way it travels between a bank and
// files of other kinds (a folder of pages, Moodle XML, QTI, GIFT): a task with
// its question page and its answers, each page as its bytes (deciphered, in
// the page's own encoding). Readers of a format hand records to a RecordSink
// one task at a time, so a large file never has to be held whole; writers take
// them from a RecordSource the same way.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace qel::interchange {

struct AnswerRecord {
    std::optional<int32_t> id;  // none: the bank gives it one
    QString caption;
    bool isRight = false;
    QByteArray page;
};

struct TaskRecord {
    std::optional<int32_t> id;  // none: the bank gives it one
    QString caption;
    std::optional<int32_t> score;
    QByteArray page;
    std::vector<AnswerRecord> answers;
};

class RecordSink {
public:
    virtual ~RecordSink();
    virtual void task(TaskRecord&& task) = 0;
    // A question of the source that has no place in a bank (another type):
    // `what` names it and where it stands, for the user's list of skipped ones.
    virtual void skipped(const QString& what) = 0;
    // Before the first task, a source that knows them all may tell the Ids
    // its records carry, so that a record without one gets an Id none of the
    // later ones takes.
    virtual void idsToCome(const std::vector<int32_t>& taskIds, const std::vector<int32_t>& answerIds) {
        (void)taskIds;
        (void)answerIds;
    }
};

class RecordSource {
public:
    virtual ~RecordSource();
    // The next task in table order; false at the end.
    virtual bool next(TaskRecord& task) = 0;
};

}  // namespace qel::interchange
