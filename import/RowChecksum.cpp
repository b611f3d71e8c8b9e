/*
 * Computes one checksum in two places: add() hashes rows on the client, and pgChecksumQuery has a
 * PostgreSQL server do the same over its own table, with fromServer turning its answer into a
 * comparable RowChecksum. Both sides must write identical bytes for each value, so a change to a
 * tag, a length or a byte order in one has to be made in the other. The date helpers at the end
 * give the one text form in which both sides hash a DateTime.
 */
#include "import/RowChecksum.h"

#include "data/DataError.h"
#include "import/ImportRow.h"

#include <QDateTime>
#include <QStringList>
#include <QtEndian>

#include <openssl/evp.h>

#include <cstring>

namespace qel {

using namespace qel::data;

struct RowChecksum::Hasher {
    // The digest method is fetched once and kept with the context, so add() only has to reset the
    // context for each row.
    Hasher() : md(EVP_MD_fetch(nullptr, "SHA256", nullptr)), context(EVP_MD_CTX_new()) {
        if (!md || !context)
            throw DataError(QStringLiteral("SHA-256 is not available from the system's crypto library"));
    }
    ~Hasher() {
        EVP_MD_CTX_free(context);
        EVP_MD_free(md);
    }
    void put(const void* bytes, size_t size) { EVP_DigestUpdate(context, bytes, size); }
    void tag(char value) { put(&value, 1); }
    void number(uint64_t value) {
        char bytes[8];
        qToBigEndian(value, bytes);
        put(bytes, 8);
    }
    // The length keeps neighbouring values apart. Without it the texts "a", "tb" and "at", "b"
    // would both be written as "tattb".
    void counted(char kind, std::string_view bytes) {
        tag(kind);
        number(bytes.size());
        put(bytes.data(), bytes.size());
    }

    EVP_MD* md;
    EVP_MD_CTX* context;
};

// Defaulted here and not in the header, because unique_ptr can destroy a Hasher only where its
// type is complete.
RowChecksum::RowChecksum() = default;
RowChecksum::~RowChecksum() = default;
RowChecksum::RowChecksum(RowChecksum&&) noexcept = default;
RowChecksum& RowChecksum::operator=(RowChecksum&&) noexcept = default;

void RowChecksum::add(const ImportRow& row) {
    if (!FHasher) FHasher = std::make_unique<Hasher>();
    Hasher& hash = *FHasher;
    EVP_DigestInit_ex(hash.context, hash.md, nullptr);
    for (int i = 0; i < row.size(); ++i) {
        const ValueView& value = row[i];
        if (value.isNull()) {
            hash.tag('n');
            continue;
        }
        switch (row.kind(i)) {
            case FieldKind::Integer:
                hash.tag('i');
                // The cast keeps the two's complement bits, so -1 goes as eight 0xff bytes, as
                // int8send writes it.
                hash.number(uint64_t(value.integer));
                break;
            case FieldKind::Boolean:
                hash.tag(value.integer ? 'T' : 'F');
                break;
            case FieldKind::Real: {
                uint64_t bits;
                // The bits are hashed, not the number, so 0.0 and -0.0 count as different.
                std::memcpy(&bits, &value.real, sizeof bits);
                hash.tag('r');
                hash.number(bits);
                break;
            }
            case FieldKind::Blob:
                hash.counted('x', value.bytes);
                break;
            case FieldKind::DateTime:
                hash.counted('d', value.bytes);
                break;
            default:
                // The kind of storage counts too: a blob turned text is a change.
                hash.counted(value.type == ValueView::Type::Blob ? 'x' : 't', value.bytes);
                break;
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    EVP_DigestFinal_ex(hash.context, digest, nullptr);
    // Unsigned addition wraps modulo 2^64, and each sum wraps on its own with no carry between
    // them. Adding also counts equal rows: two of them give twice the word, where XOR would cancel
    // them to 0.
    FSum[0] += qFromBigEndian<uint64_t>(digest);
    FSum[1] += qFromBigEndian<uint64_t>(digest + 8);
    ++FRows;
}

RowChecksum RowChecksum::fromServer(qint64 rows, uint64_t first, uint64_t second) {
    RowChecksum sum;
    sum.FRows = rows;
    sum.FSum = {first, second};
    return sum;
}

// Each sum is padded to 16 digits, so the sums 1 and 255 give 0000000000000001 followed by
// 00000000000000ff.
QString RowChecksum::text() const {
    return QStringLiteral("%1%2").arg(FSum[0], 16, 16, QLatin1Char('0')).arg(FSum[1], 16, 16, QLatin1Char('0'));
}

QString pgChecksumQuery(const QString& qualifiedTable, const QStringList& quotedColumns,
                        const QVector<FieldKind>& kinds) {
    // Each value's bytes as RowChecksum::add writes them.
    QStringList parts;
    for (int i = 0; i < kinds.size(); ++i) {
        const QString& c = quotedColumns[i];
        QString bytes;
        switch (kinds[i]) {
            case FieldKind::Integer:
                // The hex bytes are the tags add() puts in front: 0x69 is 'i'.
                bytes = QStringLiteral("'\\x69'::bytea || int8send(%1)").arg(c);
                break;
            case FieldKind::Boolean:
                bytes = QStringLiteral("CASE WHEN %1 THEN '\\x54'::bytea ELSE '\\x46'::bytea END").arg(c);
                break;
            case FieldKind::Real:
                bytes = QStringLiteral("'\\x72'::bytea || float8send(%1)").arg(c);
                break;
            case FieldKind::Blob:
                bytes = QStringLiteral("'\\x78'::bytea || int8send(octet_length(%1)::bigint) || %1").arg(c);
                break;
            case FieldKind::DateTime: {
                // Must match importDateTimeText to the character, for example "2024-03-05
                // 07:08:09.010", with three digits of milliseconds.
                const QString text =
                    QStringLiteral("convert_to(to_char(%1, 'YYYY-MM-DD HH24:MI:SS.MS'), 'UTF8')").arg(c);
                bytes = QStringLiteral("'\\x64'::bytea || int8send(octet_length(%1)::bigint) || %1").arg(text);
                break;
            }
            default: {
                // Hashed as UTF-8 whatever the server's encoding, with the length in bytes. The
                // tag can be 't' throughout because PgTarget::requireText refuses blobs in text
                // columns.
                const QString text = QStringLiteral("convert_to(%1, 'UTF8')").arg(c);
                bytes = QStringLiteral("'\\x74'::bytea || int8send(octet_length(%1)::bigint) || %1").arg(text);
                break;
            }
        }
        // Joining NULL with || gives NULL, which would leave the whole row without a digest, so a
        // NULL value is replaced by its tag 'n'.
        parts << QStringLiteral("CASE WHEN %1 IS NULL THEN '\\x6e'::bytea ELSE %2 END").arg(c, bytes);
    }
    // The digest's first two words as signed 64-bit numbers, summed exactly and
    // brought into [0, 2^64): the same as adding them modulo 2^64 unsigned.
    const QString modulus = QStringLiteral("18446744073709551616");
    const QString word = QStringLiteral("('x' || encode(substr(d, %1, 8), 'hex'))::bit(64)::bigint");
    // The remainder takes the sign of the sum, so the modulus is added and a second remainder
    // taken: a sum of -1 becomes 2^64 - 1, while 5 stays 5. coalesce gives 0 for a table without
    // rows, as FSum starts.
    const QString sum = QStringLiteral("(coalesce(sum(%1), 0) % %2 + %2) % %2");
    // substr counts from 1, so 1 and 9 are the offsets digest and digest + 8 in add(). The
    // arguments go in together, so a "%1" inside a column name is not substituted again.
    return QStringLiteral("SELECT count(*), %1, %2 FROM (SELECT sha256(%3) AS d FROM %4) digests")
        .arg(sum.arg(word.arg(1), modulus), sum.arg(word.arg(9), modulus), parts.join(QStringLiteral(" || ")),
             qualifiedTable);
}

// A plain date becomes midnight. Text gets a 'T' in place of its blank, the separator ISO format
// uses, before it is parsed.
QDateTime importDateTime(const QVariant& value) {
    QDateTime when;
    if (value.typeId() == QMetaType::QDateTime)
        when = value.toDateTime();
    else if (value.typeId() == QMetaType::QDate)
        when = QDateTime(value.toDate(), QTime(0, 0));
    else
        when = QDateTime::fromString(value.toString().replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
    if (!when.isValid()) throw DataError(QStringLiteral("\"%1\" is not a date and time").arg(value.toString()));
    return when;
}

QString importDateTimeText(const QVariant& value) {
    const QDateTime when = importDateTime(value);
    return when.date().toString(Qt::ISODate) + QLatin1Char(' ') + when.time().toString(QStringLiteral("HH:mm:ss.zzz"));
}

}  // namespace qel
