#include "compoundfilewriter.h"

#include <QByteArray>
#include <QIODevice>
#include <QtEndian>

namespace Spisarka {

namespace {

constexpr qint64 SectorSize = 512;
constexpr quint32 IdsPerSector = SectorSize / 4;
constexpr quint32 HeaderDifatSlots = 109;
// A DIFAT sector lists this many FAT sectors; its last slot chains to the next DIFAT sector.
constexpr quint32 IdsPerDifatSector = IdsPerSector - 1;

constexpr quint32 FreeSector = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSectorMark = 0xFFFFFFFD;
constexpr quint32 DifatSectorMark = 0xFFFFFFFC;
constexpr quint32 NoStream = 0xFFFFFFFF;

// Excel puts the class id of its workbooks on the root storage; shells use it to pick an icon.
constexpr unsigned char ExcelWorkbookClsid[16] = {0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                  0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

void put16(QByteArray &b, qsizetype pos, quint16 v) { qToLittleEndian(v, b.data() + pos); }
void put32(QByteArray &b, qsizetype pos, quint32 v) { qToLittleEndian(v, b.data() + pos); }

// Sector numbers of everything after the header, in file order: stream, directory, FAT, DIFAT.
struct Layout
{
    quint32 streamSectors = 0;
    quint32 directorySector = 0;
    quint32 fatSectors = 0;
    quint32 difatSectors = 0;

    quint32 firstFatSector() const { return directorySector + 1; }
    quint32 firstDifatSector() const { return firstFatSector() + fatSectors; }
    quint32 totalSectors() const { return firstDifatSector() + difatSectors; }

    explicit Layout(qint64 streamSize)
    {
        streamSectors = quint32((streamSize + SectorSize - 1) / SectorSize);
        directorySector = streamSectors;
        // The FAT maps its own sectors and the DIFAT ones too, so grow it until it covers itself.
        fatSectors = (streamSectors + 1) / IdsPerSector;
        for (;;) {
            difatSectors = fatSectors > HeaderDifatSlots
                ? (fatSectors - HeaderDifatSlots + IdsPerDifatSector - 1) / IdsPerDifatSector
                : 0;
            if (quint64(fatSectors) * IdsPerSector >= quint64(totalSectors()))
                break;
            ++fatSectors;
        }
    }
};

QByteArray header(const Layout &layout)
{
    QByteArray h(SectorSize, '\0');
    static const char signature[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};
    memcpy(h.data(), signature, sizeof signature);
    put16(h, 24, 0x003E);   // minor version
    put16(h, 26, 0x0003);   // major version 3: 512-byte sectors
    put16(h, 28, 0xFFFE);   // little-endian
    put16(h, 30, 9);        // sector size 2^9
    put16(h, 32, 6);        // mini sector size 2^6
    put32(h, 40, 0);        // directory sector count: always 0 in version 3
    put32(h, 44, layout.fatSectors);
    put32(h, 48, layout.directorySector);
    put32(h, 52, 0);        // transaction signature
    put32(h, 56, quint32(CompoundFileWriter::MinimumStreamSize));
    put32(h, 60, EndOfChain);   // no mini FAT
    put32(h, 64, 0);
    put32(h, 68, layout.difatSectors ? layout.firstDifatSector() : EndOfChain);
    put32(h, 72, layout.difatSectors);
    for (quint32 i = 0; i < HeaderDifatSlots; ++i)
        put32(h, 76 + 4 * i, i < layout.fatSectors ? layout.firstFatSector() + i : FreeSector);
    return h;
}

void putDirectoryEntry(QByteArray &dir, int index, QStringView name, quint8 type, quint32 child,
                       quint32 start, quint32 size, const unsigned char *clsid = nullptr)
{
    const qsizetype base = qsizetype(index) * 128;
    for (qsizetype i = 0; i < name.size(); ++i)
        put16(dir, base + 2 * i, name.at(i).unicode());
    put16(dir, base + 64, quint16((name.size() + 1) * 2));   // length in bytes with the terminator
    dir[base + 66] = char(type);
    dir[base + 67] = 1;   // black: a one-node tree needs no balancing
    put32(dir, base + 68, NoStream);
    put32(dir, base + 72, NoStream);
    put32(dir, base + 76, child);
    if (clsid)
        memcpy(dir.data() + base + 80, clsid, 16);
    put32(dir, base + 116, start);
    put32(dir, base + 120, size);
}

QByteArray directory(quint32 streamSize)
{
    QByteArray dir(SectorSize, '\0');
    // Root storage: no mini stream, one child.
    putDirectoryEntry(dir, 0, u"Root Entry", 5, 1, EndOfChain, 0, ExcelWorkbookClsid);
    putDirectoryEntry(dir, 1, u"Workbook", 2, NoStream, 0, streamSize);
    for (int unused = 2; unused < 4; ++unused) {
        const qsizetype base = qsizetype(unused) * 128;
        put32(dir, base + 68, NoStream);
        put32(dir, base + 72, NoStream);
        put32(dir, base + 76, NoStream);
    }
    return dir;
}

// FAT sectors followed by the DIFAT sectors.
QByteArray allocationTables(const Layout &layout)
{
    const quint32 fatIds = layout.fatSectors * IdsPerSector;
    QByteArray tables((qsizetype(layout.fatSectors) + layout.difatSectors) * SectorSize, '\xFF');
    char *fat = tables.data();
    auto setFat = [fat](quint32 sector, quint32 next) { qToLittleEndian(next, fat + 4 * qsizetype(sector)); };
    for (quint32 s = 0; s + 1 < layout.streamSectors; ++s)
        setFat(s, s + 1);
    setFat(layout.streamSectors - 1, EndOfChain);
    setFat(layout.directorySector, EndOfChain);
    for (quint32 i = 0; i < layout.fatSectors; ++i)
        setFat(layout.firstFatSector() + i, FatSectorMark);
    for (quint32 i = 0; i < layout.difatSectors; ++i)
        setFat(layout.firstDifatSector() + i, DifatSectorMark);
    Q_ASSERT(layout.totalSectors() <= fatIds);

    // FAT sectors past the header's 109 go into the DIFAT chain, 127 to a sector.
    char *difat = fat + qsizetype(fatIds) * 4;
    for (quint32 d = 0; d < layout.difatSectors; ++d) {
        char *sector = difat + qsizetype(d) * SectorSize;
        for (quint32 slot = 0; slot < IdsPerDifatSector; ++slot) {
            const quint32 fatIndex = HeaderDifatSlots + d * IdsPerDifatSector + slot;
            if (fatIndex < layout.fatSectors)
                qToLittleEndian(layout.firstFatSector() + fatIndex, sector + 4 * slot);
        }
        const quint32 next = d + 1 < layout.difatSectors ? layout.firstDifatSector() + d + 1 : EndOfChain;
        qToLittleEndian(next, sector + 4 * IdsPerDifatSector);
    }
    return tables;
}

bool writeAll(QIODevice &device, QByteArrayView bytes)
{
    return bytes.isEmpty() || device.write(bytes.data(), bytes.size()) == bytes.size();
}

} // namespace

bool CompoundFileWriter::write(QIODevice &device, const QList<QByteArrayView> &streamParts)
{
    qint64 dataSize = 0;
    for (const QByteArrayView part : streamParts)
        dataSize += part.size();
    const qint64 streamSize = std::max(dataSize, MinimumStreamSize);
    if (streamSize > MaximumStreamSize)
        return false;

    const Layout layout(streamSize);
    if (!writeAll(device, header(layout)))
        return false;
    for (const QByteArrayView part : streamParts) {
        if (!writeAll(device, part))
            return false;
    }
    const qint64 padding = qint64(layout.streamSectors) * SectorSize - dataSize;
    return writeAll(device, QByteArray(padding, '\0'))
        && writeAll(device, directory(quint32(streamSize)))
        && writeAll(device, allocationTables(layout));
}

} // namespace Spisarka
