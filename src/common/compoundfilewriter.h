#pragma once
#include <QByteArrayView>
#include <QList>

class QIODevice;

namespace Spisarka {

// Wraps the BIFF8 records of a workbook into the OLE2 compound file (version 3, 512-byte sectors)
// that Excel 97-2003 and every .xls reader expect: one stream named "Workbook" under the root.
// The stream's sectors come first, then the directory, the allocation table and, for streams
// beyond the ~7 MB the header's 109 table slots can map, the DIFAT sectors that list the rest.
class CompoundFileWriter
{
public:
    // Streams shorter than this would belong in the mini stream; the writer pads them up to it
    // instead, so that one allocation table is all the file needs.
    static constexpr qint64 MinimumStreamSize = 4096;
    // Version 3 keeps only the low 32 bits of a stream size, and readers take them as signed.
    static constexpr qint64 MaximumStreamSize = 0x7FFFFFFF;

    // Writes the whole file to device; streamParts are concatenated into the stream, so that a
    // caller assembling it from pieces spares a copy. False when the device refuses a write (its
    // errorString() tells why) or the stream is larger than MaximumStreamSize.
    static bool write(QIODevice &device, const QList<QByteArrayView> &streamParts);
};

} // namespace Spisarka
