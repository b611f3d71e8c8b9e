#pragma once
// The formats' readers and writers, behind readFormat() and writeFormat().

#include "formats/Formats.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qel::formats {

// The bytes of an image a page names by a relative path, none when there is none.
using ImageSource = std::function<std::optional<QByteArray>(const QString& path)>;

void readMoodle(QIODevice& device, const QString& file, interchange::RecordSink& sink);
void readGift(QIODevice& device, const QString& file, interchange::RecordSink& sink);
void readQtiItem(QIODevice& device, const QString& file, const ImageSource& images, interchange::RecordSink& sink);
void readQtiPackage(const QString& path, interchange::RecordSink& sink);

std::unique_ptr<FormatWriter> moodleWriter(const QString& path);
std::unique_ptr<FormatWriter> giftWriter(const QString& path);
std::unique_ptr<FormatWriter> qtiItemWriter(const QString& path);
std::unique_ptr<FormatWriter> qtiPackageWriter(const QString& path);

}  // namespace qel::formats
