/*
 * Builds a demonstration register as a new SQLite file from a seeded generator: asset groups,
 * fixed and intangible asset cards, equipment, dated assignments of responsible persons and places
 * of use, and company rows. DemoRegister::create checks its input, reserves a temporary name
 * beside the target, opens a private QSQLITE connection on it and runs RegisterWriter::write. That
 * writer builds its name pools, creates the tables, and fills them in one transaction (groups,
 * cards, equipment, company) before building indexes and committing. Every random choice comes
 * from the one Rng in a fixed order of calls, so a seed and count always give the same register.
 * Only a fully written file is swapped into place; on any failure the temporary file is removed.
 */
#include "demoregister.h"

#include "sqlitefileswap.h"

#include <QAtomicInt>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryFile>
#include <QVariant>

#include <algorithm>

namespace Spisarka {
namespace {

// splitmix64: tiny and fully specified, so a seed gives the same register on every platform and
// library version (std distributions make no such promise).
class Rng
{
public:
    // Any seed, zero included, is usable: the state is advanced by a constant before it is mixed,
    // so the first output does not depend on the seed being nonzero.
    explicit Rng(quint64 seed) : mState(seed) {}

    // Each call advances the state once and returns a value derived only from it. Reordering calls
    // anywhere in the writer changes every register made from a given seed.
    quint64 next()
    {
        quint64 z = (mState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The modulo bias is far below anything a demo register could show.
    int below(int n) { return n <= 1 ? 0 : int(next() % quint64(n)); }
    // Inclusive on both ends: between(2015, 2025) gives one of 11 years. The span is cast to int,
    // which the date ranges used here (a few thousand days) fit easily.
    qint64 between(qint64 lo, qint64 hi) { return lo + below(int(hi - lo + 1)); }
    // True with probability p/1000: permille(250) is true for draws 0..249 of 0..999, a quarter of
    // the time.
    bool permille(int p) { return below(1000) < p; }
    const QString &pick(const QStringList &list) { return list.at(below(int(list.size()))); }

private:
    quint64 mState;
};

// One group of the catalog, given as static UTF-8 text so the table needs no construction at
// startup.
struct GroupSource
{
    // The card type the group belongs to: writeCards draws type 12 groups for intangible cards and
    // type 11 groups for all others.
    int typ;
    // Relative share of cards drawn from this group among the groups of the same type; see
    // pickGroup.
    int weight;
    const char *name;
    const char *items; // names separated by '|'
};

// Order matters: it is the insertion order into Grupy and the order pickGroup walks for the
// weighted draw, and its last entry is pickGroup's fallback.
const GroupSource groupSources[] = {
    {11, 2, "Budynki i lokale",
     "Budynek biurowy|Hala magazynowa|Hala produkcyjna|Lokal użytkowy przy ul. Głogowskiej|Garaż wielostanowiskowy|"
     "Wiata magazynowa|Budynek portierni"},
    {11, 1, "Obiekty inżynierii lądowej i wodnej",
     "Ogrodzenie terenu zakładu|Plac manewrowy utwardzony|Parking przy biurowcu|Droga wewnętrzna|"
     "Sieć kanalizacyjna zakładu"},
    {11, 2, "Kotły i maszyny energetyczne",
     "Kocioł gazowy Viessmann Vitodens 200|Agregat prądotwórczy Honda EU 70is|Pompa ciepła Daikin Altherma|"
     "Sprężarka śrubowa Atlas Copco GA 15|Kocioł olejowy Buderus Logano"},
    {11, 12, "Maszyny i urządzenia ogólnego zastosowania",
     "Tokarka uniwersalna TUR 50|Frezarka CNC Haas VF-2|Wiertarka stołowa Bosch PBD 40|Spawarka MIG Kemppi MinarcMig|"
     "Prasa hydrauliczna 20 t|Piła taśmowa do metalu Pilous|Kompresor tłokowy 200 l|Myjka ciśnieniowa Kärcher HD 6/13|"
     "Zgrzewarka do folii|Szlifierka stołowa Metabo"},
    {11, 5, "Maszyny, urządzenia i aparaty specjalistyczne",
     "Drukarka etykiet Zebra ZT410|Waga przemysłowa Radwag WPT 300|Linia pakująca|Zamrażarka szokowa|"
     "Wtryskarka Engel e-mac 100|Maszyna szwalnicza Juki DDL-8700|Ploter tnący Summa"},
    {11, 10, "Urządzenia techniczne",
     "Klimatyzator Mitsubishi Electric|Centrala telefoniczna Slican|Serwer Dell PowerEdge R650|"
     "Przełącznik sieciowy Cisco Catalyst 2960|Regał wysokiego składowania|Rampa załadunkowa|"
     "System alarmowy Satel Integra|Rejestrator monitoringu Hikvision|Kserokopiarka Konica Minolta bizhub C300i|"
     "Dźwig osobowy Schindler 3300"},
    {11, 8, "Środki transportu",
     "Wózek widłowy Toyota Traigo 48|Samochód osobowy Škoda Octavia|Samochód dostawczy Fiat Ducato|"
     "Samochód osobowy Toyota Corolla|Ciągnik siodłowy Volvo FH|Naczepa Krone Profi Liner|"
     "Wózek paletowy elektryczny Jungheinrich|Przyczepa lekka Niewiadów"},
    {11, 20, "Narzędzia, przyrządy, ruchomości i wyposażenie",
     "Biurko dwuosobowe|Szafa aktowa metalowa|Stół konferencyjny|Zestaw mebli biurowych|Regał magazynowy|"
     "Sejf ognioodporny|Ekspres do kawy Jura|Lodówka Samsung|Szafa ubraniowa BHP|Wózek narzędziowy Yato"},
    {11, 22, "Komputery",
     "Laptop Dell Latitude 5440|Laptop Lenovo ThinkPad T14|Komputer stacjonarny HP ProDesk 400|"
     "Monitor Dell P2422H|Drukarka HP LaserJet Pro M404|Urządzenie wielofunkcyjne Brother MFC-L2750|"
     "Tablet Samsung Galaxy Tab A8|Laptop HP ProBook 450 G9|Kolektor danych Zebra TC21|"
     "Macierz dyskowa Synology DS920+|Stacja robocza Fujitsu Celsius"},
    {12, 4, "Oprogramowanie",
     "Oprogramowanie finansowo-księgowe|System magazynowy WMS|Program kadrowo-płacowy|"
     "Oprogramowanie antywirusowe ESET (50 stanowisk)|Oprogramowanie do projektowania CAD"},
    {12, 6, "Licencje",
     "Licencja Microsoft Office 2021|Licencja Windows Server 2022|Licencja AutoCAD LT|Licencja Adobe Acrobat Pro|"
     "Licencja na znak towarowy"},
    {12, 2, "Prawa autorskie",
     "Prawa autorskie do projektu logo|Prawa majątkowe do strony internetowej|Prawa do dokumentacji technicznej"},
    {12, 1, "Koszty prac rozwojowych",
     "Prace rozwojowe - nowa linia produktów|Projekt prototypu sterownika|Aplikacja mobilna dla klientów - prace rozwojowe"},
};

// A kind of equipment with its unit of measure; the unit decides between whole and fractional
// quantities.
struct EquipmentSource
{
    const char *name;
    const char *unit;
};

// Measured goods (m, kg, l, m2) are the ones whose quantities are fractional.
const EquipmentSource equipmentSources[] = {
    {"Krzesło biurowe obrotowe", "szt"}, {"Krzesło konferencyjne", "szt"}, {"Lampka biurowa LED", "szt"},
    {"Niszczarka Fellowes 60Cs", "szt"}, {"Telefon Yealink T33G", "szt"}, {"Czajnik elektryczny", "szt"},
    {"Gaśnica proszkowa GP-6x", "szt"}, {"Apteczka zakładowa", "kpl"}, {"Zestaw narzędzi Yato 108 el.", "kpl"},
    {"Zestaw kluczy płaskich", "kpl"}, {"Odzież robocza - komplet", "kpl"}, {"Kabel zasilający YDY 3x2,5", "m"},
    {"Wąż pneumatyczny 10 mm", "m"}, {"Taśma ostrzegawcza", "m"}, {"Tablica suchościeralna", "szt"},
    {"Mysz bezprzewodowa Logitech M185", "szt"}, {"Klawiatura Logitech K120", "szt"},
    {"Słuchawki z mikrofonem Jabra", "szt"}, {"Wiertarko-wkrętarka Makita", "szt"}, {"Drabina aluminiowa 3x8", "szt"},
    {"Paleta EUR", "szt"}, {"Smar łożyskowy ŁT-43", "kg"}, {"Sorbent do rozlewów", "kg"},
    {"Olej hydrauliczny HL-46", "l"}, {"Rękawice robocze", "para"}, {"Kask ochronny", "szt"},
    {"Szafka na klucze", "szt"}, {"Wieszak stojący", "szt"}, {"Wykładzina dywanowa", "m2"},
    {"Kosz na śmieci z pedałem", "szt"},
};

// The first places of the pool; buildCatalog cuts this list for small registers or adds numbered
// offices for large ones.
const char *const placeNames[] = {
    "Magazyn główny", "Biuro - pokój 101", "Hala produkcyjna A", "Sekretariat", "Serwerownia",
    "Magazyn wyrobów gotowych", "Hala produkcyjna B", "Warsztat mechaniczny", "Sala konferencyjna",
    "Księgowość", "Dział kadr", "Dział sprzedaży", "Zarząd", "Recepcja", "Kuchnia pracownicza",
    "Magazyn surowców", "Laboratorium kontroli jakości", "Portiernia", "Parking zakładowy", "Oddział Kraków",
    "Oddział Gdańsk", "Oddział Wrocław",
};

const char *const maleFirstNames[] = {"Jan", "Piotr", "Krzysztof", "Andrzej", "Tomasz", "Paweł", "Michał", "Marcin",
                                      "Grzegorz", "Łukasz", "Józef", "Zbigniew", "Jerzy", "Mariusz", "Wojciech",
                                      "Kamil", "Dariusz", "Rafał", "Mateusz", "Sławomir"};
const char *const femaleFirstNames[] = {"Anna", "Maria", "Katarzyna", "Małgorzata", "Agnieszka", "Barbara", "Ewa",
                                        "Krystyna", "Elżbieta", "Magdalena", "Joanna", "Zofia", "Monika", "Beata",
                                        "Dorota", "Jadwiga", "Aleksandra", "Natalia", "Grażyna", "Żaneta"};
// Male forms; -ski/-cki/-dzki take -ska/-cka/-dzka for women, the others stay as they are.
const char *const surnames[] = {
    "Kowalski", "Nowak", "Wiśniewski", "Wójcik", "Kowalczyk", "Kamiński", "Lewandowski", "Zieliński", "Szymański",
    "Woźniak", "Dąbrowski", "Kozłowski", "Jankowski", "Mazur", "Wojciechowski", "Kwiatkowski", "Krawczyk",
    "Kaczmarek", "Piotrowski", "Grabowski", "Zając", "Pawłowski", "Michalski", "Król", "Wieczorek", "Jabłoński",
    "Wróbel", "Nowakowski", "Majewski", "Olszewski", "Stępień", "Malinowski", "Jaworski", "Adamczyk", "Dudek",
    "Nowicki", "Pawlak", "Górski", "Witkowski", "Walczak", "Sikora", "Baran", "Rutkowski", "Michalak", "Szewczyk",
    "Ostrowski", "Tomaszewski", "Pietrzak", "Marciniak", "Wróblewski", "Zawadzki"};

// Optional department segment of some fixed-asset inventory numbers.
const char *const departments[] = {"ADM", "PROD", "MAG", "IT", "TR"};

// Element count of a C array, as an int so it can be passed straight to Rng::below.
template<typename T, std::size_t N>
int countOf(const T (&)[N])
{
    return int(N);
}

// A catalog group with its item list split out of the '|' separated text.
struct Group
{
    int typ;
    int weight;
    QString name;
    QStringList items;
};

// One period of a dated assignment; 0 stands for a missing date.
struct Period
{
    // Julian day numbers, so periods can be compared and shifted by plain arithmetic (end + 1 is
    // the next day).
    qint64 from = 0;
    qint64 to = 0;
};

// Written by hand: QDate::toString goes through a printf-like formatter and took a tenth of the
// time of a large register.
QVariant dateValue(qint64 julianDay)
{
    // A QVariant of type QString holding no value, which binds as a SQL NULL in a text-typed
    // parameter.
    if (julianDay == 0)
        return QVariant(QMetaType::fromType<QString>());
    int y = 0, m = 0, d = 0;
    QDate::fromJulianDay(julianDay).getDate(&y, &m, &d);
    // Fixed-width YYYY-MM-DD with zero padding; digits come out right for four-digit years, which
    // are all this file produces. E.g. 2025-03-07 gives y/1000 = 2, y/100%10 = 0, y/10%10 = 2,
    // y%10 = 5, then 0,3 and 0,7.
    const char16_t text[10] = {char16_t(u'0' + y / 1000),      char16_t(u'0' + y / 100 % 10),
                               char16_t(u'0' + y / 10 % 10),   char16_t(u'0' + y % 10), u'-',
                               char16_t(u'0' + m / 10),        char16_t(u'0' + m % 10), u'-',
                               char16_t(u'0' + d / 10),        char16_t(u'0' + d % 10)};
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

// A date as a Julian day number, the unit Period and Rng::between work in.
qint64 day(int y, int m, int d) { return QDate(y, m, d).toJulianDay(); }

// Fills an already opened, empty SQLite database with one register; write() is the only entry
// point and error() holds the driver text of the first failure.
class RegisterWriter
{
public:
    // The QSqlDatabase handle is copied and keeps referring to the same named connection.
    RegisterWriter(const QSqlDatabase &db, quint32 seed, int assetCount)
        : mDb(db), mRng(seed), mAssetCount(assetCount)
    {
    }
    bool write();
    QString error() const { return mError; }

private:
    bool exec(const QString &sql);
    bool prepare(QSqlQuery &q, const QString &sql);
    bool run(QSqlQuery &q);
    void buildCatalog();
    const Group &pickGroup(int typ);
    bool writeGroups();
    bool writeCards(int fixedCount, int intangibleCount);
    bool writeEquipment(int count);
    bool writeAssignments(QSqlQuery &q, int id, const QStringList &pool);
    double pickQuantity(bool measured);
    // About 3% of items get state 1, about 3.1% of the rest state 2, and all others state 0.
    int pickState() { return mRng.permille(30) ? 1 : (mRng.permille(31) ? 2 : 0); }
    bool writeCompany();

    // All queries are created on this connection, so they run inside the transaction that write()
    // begins on it.
    QSqlDatabase mDb;
    Rng mRng;
    int mAssetCount;
    QString mError;
    // Filled by buildCatalog; pickGroup returns references into it, which stay valid because it is
    // not changed afterwards.
    QList<Group> mGroups;
    // Pools that writeAssignments draws names from; both are built before any card is written.
    QStringList mPlaces;
    QStringList mPersons;
};

bool RegisterWriter::exec(const QString &sql)
{
    QSqlQuery q(mDb);
    if (q.exec(sql))
        return true;
    mError = q.lastError().text();
    return false;
}

// prepare and run record the driver's error text the same way exec does, so each caller only has
// to return false.
bool RegisterWriter::prepare(QSqlQuery &q, const QString &sql)
{
    if (q.prepare(sql))
        return true;
    mError = q.lastError().text();
    return false;
}

bool RegisterWriter::run(QSqlQuery &q)
{
    if (q.exec())
        return true;
    mError = q.lastError().text();
    return false;
}

// Must run before the first card is written: it consumes random draws for person names, so calling
// it later would change every card made from the same seed.
void RegisterWriter::buildCatalog()
{
    for (const GroupSource &g : groupSources) {
        mGroups.append({g.typ, g.weight, QString::fromUtf8(g.name),
                        QString::fromUtf8(g.items).split(QLatin1Char('|'))});
    }

    // The pools grow with the register, so that a place or a person holds a plausible share of it.
    const int placeCount = std::clamp(mAssetCount / 20, 6, countOf(placeNames) + 30);
    // Pool size scales with the register: 1000 assets give 1000/20 = 50 places, 22 named ones plus
    // 28 offices; below 120 assets the minimum of 6 applies, and it never exceeds 52.
    for (const char *name : placeNames)
        mPlaces.append(QString::fromUtf8(name));
    // Numbered offices start at room 2 on each floor, so office 101, which is already a named
    // place, is not repeated. For 50 places: floor 1 adds rooms 102..116 (15), floor 2 adds
    // 202..214 (13).
    for (int floor = 1; mPlaces.size() < placeCount; ++floor) {
        for (int room = 2; room <= 16 && mPlaces.size() < placeCount; ++room)
            mPlaces.append(QStringLiteral("Biuro - pokój %1").arg(floor * 100 + room));
    }
    // Cuts the named places back when fewer are wanted, e.g. to the first 6 for a small register.
    mPlaces.resize(placeCount);

    // One person per 25 assets, at least 6 and at most 400: 1000 assets give 40 persons.
    const int personCount = std::clamp(mAssetCount / 25, 6, 400);
    mPersons = {QStringLiteral("Jan Kowalski"), QStringLiteral("Anna Nowak"),
                QString::fromUtf8("Małgorzata Wiśniewska")};
    // Names already used; a drawn name that repeats is dropped and another drawn, so the pool
    // holds distinct names and its size is exactly personCount.
    QSet<QString> seen(mPersons.cbegin(), mPersons.cend());
    while (mPersons.size() < personCount) {
        QString surname = QString::fromUtf8(surnames[mRng.below(countOf(surnames))]);
        QString first;
        // About half the generated persons are women.
        if (mRng.permille(500)) {
            first = QString::fromUtf8(femaleFirstNames[mRng.below(countOf(femaleFirstNames))]);
            // Turns the -ki ending into -ka for women; surnames ending otherwise, such as those
            // ending in -k or -ak, stay unchanged.
            if (surname.endsWith(QLatin1String("ki")))
                surname.back() = QLatin1Char('a');
        } else {
            first = QString::fromUtf8(maleFirstNames[mRng.below(countOf(maleFirstNames))]);
        }
        const QString person = first + QLatin1Char(' ') + surname;
        if (!seen.contains(person)) {
            seen.insert(person);
            mPersons.append(person);
        }
    }
}

// Weighted draw among groups of one type. For type 12 the weights are 4, 6, 2, 1 (total 13); a
// draw of 5 passes the first group (5 >= 4, leaves 1) and lands in the second (1 < 6).
const Group &RegisterWriter::pickGroup(int typ)
{
    int total = 0;
    for (const Group &g : std::as_const(mGroups))
        total += g.typ == typ ? g.weight : 0;
    int r = mRng.below(total);
    for (const Group &g : std::as_const(mGroups)) {
        if (g.typ != typ)
            continue;
        if (r < g.weight)
            return g;
        r -= g.weight;
    }
    // Reached only when no group has the type, since a draw below a positive total always lands in
    // some group.
    return mGroups.constLast();
}

// gru_GruId is not bound, so SQLite assigns the ids in catalog order.
bool RegisterWriter::writeGroups()
{
    QSqlQuery q(mDb);
    if (!prepare(q, QStringLiteral("insert into Grupy(gru_Typ, gru_Nazwa) values (?, ?)")))
        return false;
    for (const Group &g : std::as_const(mGroups)) {
        q.bindValue(0, g.typ);
        q.bindValue(1, g.name);
        if (!run(q))
            return false;
    }
    return true;
}

// Card ids interleave both kinds, as in a register where intangibles were entered among the rest.
bool RegisterWriter::writeCards(int fixedCount, int intangibleCount)
{
    // All three statements are prepared once and rebound per row; writeAssignments reuses the
    // person and place queries for every card.
    QSqlQuery card(mDb), person(mDb), place(mDb);
    if (!prepare(card, QStringLiteral("insert into Trwale(srt_srtId, srt_Typ, srt_NrInwent, srt_Nazwa, srt_Grupa, "
                                      "SrT_Stan) values (:id, :typ, :number, :name, :grupa, :state)"))
        || !prepare(person, QStringLiteral("insert into TrwaleOsobyOdpowiedzialne(srOO_srtId, srOO_PrcImieNazwisko, "
                                           "srOO_DataOd, srOO_DataDo) values (:id, :name, :from, :to)"))
        || !prepare(place, QStringLiteral("insert into TrwaleMiejscaUzytkowania(srMU_srtId, srMU_Nazwa, srMU_DataOd, "
                                          "srMU_DataDo) values (:id, :name, :from, :to)")))
        return false;

    // The counters number each kind separately, so inventory numbers run without gaps within each
    // kind while card ids run over both.
    int fixedLeft = fixedCount, intangibleLeft = intangibleCount;
    int fixedNumber = 0, intangibleNumber = 0;
    for (int id = 1; fixedLeft + intangibleLeft > 0; ++id) {
        // Chance proportional to what is left of each kind: with 3 fixed and 1 intangible left,
        // below(4) < 1 makes the next card intangible with chance 1/4. The counts are used up
        // exactly, and the loop ends when both reach zero.
        const bool intangible = mRng.below(fixedLeft + intangibleLeft) < intangibleLeft;
        QString number;
        if (intangible) {
            --intangibleLeft;
            // Five-digit, zero-padded: the third intangible card gets WNP/00003.
            number = QStringLiteral("WNP/%1").arg(++intangibleNumber, 5, 10, QLatin1Char('0'));
        } else {
            --fixedLeft;
            ++fixedNumber;
            // A quarter of fixed numbers carry a department, e.g. ST/IT/000042 instead of
            // ST/000042. fixedNumber is never reused, so numbers stay unique for the unique index
            // built later.
            number = mRng.permille(250)
                ? QStringLiteral("ST/%1/%2")
                      .arg(QLatin1String(departments[mRng.below(countOf(departments))]))
                      .arg(fixedNumber, 6, 10, QLatin1Char('0'))
                : QStringLiteral("ST/%1").arg(fixedNumber, 6, 10, QLatin1Char('0'));
        }
        // Drawn after the inventory number, so the order of random draws per card is fixed: kind,
        // number, group, item name, state, then assignments.
        const Group &group = pickGroup(intangible ? 12 : 11);
        card.bindValue(QStringLiteral(":id"), id);
        card.bindValue(QStringLiteral(":typ"), group.typ);
        card.bindValue(QStringLiteral(":number"), number);
        card.bindValue(QStringLiteral(":name"), mRng.pick(group.items));
        card.bindValue(QStringLiteral(":grupa"), group.name);
        card.bindValue(QStringLiteral(":state"), pickState());
        // Each card's rows are written before the next card's, interleaving the three inserts.
        if (!run(card) || !writeAssignments(person, id, mPersons) || !writeAssignments(place, id, mPlaces))
            return false;
    }
    return true;
}

// Equipment ids start at 1 independently of fixed-asset card ids; the two live in separate tables.
bool RegisterWriter::writeEquipment(int count)
{
    QSqlQuery card(mDb), person(mDb), place(mDb);
    if (!prepare(card, QStringLiteral("insert into Wyposazenie(wyp_wypId, wyp_NrInwent, wyp_Nazwa, "
                                      "wyp_JednostkaMiary, wyp_Ilosc, wyp_Stan) values (:id, :number, :name, :unit, :quantity, :state)"))
        || !prepare(person, QStringLiteral("insert into WyposazenieOsobyOdpowiedzialne(wyOO_wypId, "
                                           "WyOO_PrcImieNazwisko, wyOO_DataOd, wyOO_DataDo) values (:id, :name, :from, :to)"))
        || !prepare(place, QStringLiteral("insert into WyposazenieMiejscaUzytkowania(wyMU_wypId, wyMU_Nazwa, "
                                          "wyMU_DataOd, wyMU_DataDo) values (:id, :name, :from, :to)")))
        return false;

    for (int id = 1; id <= count; ++id) {
        const EquipmentSource &item = equipmentSources[mRng.below(countOf(equipmentSources))];
        const QString unit = QString::fromUtf8(item.unit);
        // Only szt, kpl and para count whole pieces; every other unit (m, kg, l, m2) is measured
        // and may get a fractional quantity.
        const bool measured = unit != QLatin1String("szt") && unit != QLatin1String("kpl")
            && unit != QLatin1String("para");
        // A quarter of numbers carry a year, e.g. WYP/2019/000042. The id part is unique, so the
        // numbers stay unique whatever year is drawn.
        const QString number = mRng.permille(250)
            ? QStringLiteral("WYP/%1/%2").arg(mRng.between(2015, 2025)).arg(id, 6, 10, QLatin1Char('0'))
            : QStringLiteral("WYP/%1").arg(id, 6, 10, QLatin1Char('0'));
        card.bindValue(QStringLiteral(":id"), id);
        card.bindValue(QStringLiteral(":number"), number);
        card.bindValue(QStringLiteral(":name"), QString::fromUtf8(item.name));
        card.bindValue(QStringLiteral(":unit"), unit);
        card.bindValue(QStringLiteral(":quantity"), pickQuantity(measured));
        card.bindValue(QStringLiteral(":state"), pickState());
        if (!run(card) || !writeAssignments(person, id, mPersons) || !writeAssignments(place, id, mPlaces))
            return false;
    }
    return true;
}

// Quarters only, so that sums of quantities stay exact in binary floating point.
double RegisterWriter::pickQuantity(bool measured)
{
    // About 5% of items of either kind get a zero quantity.
    if (mRng.permille(50))
        return 0;
    // Measured goods: 60% get a whole 0..40 plus 0.25, 0.5 or 0.75 (e.g. 12.75); the rest get a
    // whole 1..41.
    if (measured) {
        const double whole = mRng.between(0, 40);
        return mRng.permille(600) ? whole + 0.25 * mRng.between(1, 3) : whole + 1;
    }
    // Counted goods: 55% a single piece, otherwise 2..20 pieces.
    return mRng.permille(550) ? 1 : mRng.between(2, 20);
}

// Periods of one asset never overlap, so at most one row is in force on any day: the program
// joins the row in force today and would list an asset twice otherwise.
bool RegisterWriter::writeAssignments(QSqlQuery &q, int id, const QStringList &pool)
{
    // Computed once on first call; the latest past day used for starts and ends that have already
    // happened.
    static const qint64 early = day(2010, 1, 1), lastPast = day(2025, 12, 31);
    // At most two periods per asset and kind of assignment; count says how many are used.
    Period periods[2];
    int count = 1;
    // Shares out of 100: 12 never assigned, 45 open since a day, 8 undated, 20 moved, 3 moved from
    // an undated start, 8 lent until a later day, 4 ended.
    const int kind = mRng.below(100);
    if (kind < 12) { // never assigned
        count = 0;
    } else if (kind < 57) { // assigned since some day, still in force
        periods[0] = {mRng.between(early, lastPast), 0};
    } else if (kind < 65) { // in force for ever: entered without dates
        periods[0] = {0, 0};
    } else if (kind < 85) { // moved: an ended period, then the current one
        const qint64 start = mRng.between(early, day(2023, 12, 31));
        // The first period lasts at least 30 days and ends no later than the day before lastPast,
        // so the following period starts no later than lastPast.
        const qint64 end = mRng.between(start + 30, lastPast - 1);
        periods[0] = {start, end};
        // Starts the day after the first ends, so the two periods touch without overlapping and
        // exactly one is in force on any day after the move.
        periods[1] = {end + 1, 0};
        count = 2;
    } else if (kind < 88) { // as above, the first period without a start
        const qint64 end = mRng.between(day(2015, 1, 1), lastPast - 1);
        periods[0] = {0, end};
        periods[1] = {end + 1, 0};
        count = 2;
    } else if (kind < 96) { // lent until a day still to come
        // The end lies two to three years after lastPast, so the row is in force on any day up to
        // that end.
        periods[0] = {mRng.between(day(2018, 1, 1), lastPast), mRng.between(day(2026, 12, 31), day(2028, 12, 31))};
    } else { // ended, nothing since
        const qint64 start = mRng.between(early, day(2023, 12, 31));
        periods[0] = {start, mRng.between(start + 30, lastPast)};
    }

    // Keeps a moved asset from moving to the same person or place: a repeated draw is shifted to
    // the next name, wrapping at the end of the pool.
    int previous = -1;
    for (int i = 0; i < count; ++i) {
        int chosen = mRng.below(int(pool.size()));
        if (chosen == previous && pool.size() > 1)
            chosen = (chosen + 1) % int(pool.size());
        previous = chosen;
        q.bindValue(QStringLiteral(":id"), id);
        q.bindValue(QStringLiteral(":name"), pool.at(chosen));
        q.bindValue(QStringLiteral(":from"), dateValue(periods[i].from));
        q.bindValue(QStringLiteral(":to"), dateValue(periods[i].to));
        if (!run(q))
            return false;
    }
    return true;
}

bool RegisterWriter::writeCompany()
{
    // Stored as given, the number as the key and the text as the value; each number is written
    // once.
    const std::pair<int, const char *> rows[] = {
        {1149, "ul. Przemysłowa"},
        {1150, "12"},
        {1151, "3"},
        {1152, "Poznań"},
        {1153, "60-123"},
        {1154, "wielkopolskie"},
        {1155, "Polska"},
        {1156, "Przedsiębiorstwo Handlowo-Usługowe KEVTECH Sp. z o.o."},
        {1157, "NIP 782-000-11-22"},
    };
    QSqlQuery q(mDb);
    if (!prepare(q, QStringLiteral("insert into Firma(fir_Numer, fir_Wartosc) values (?, ?)")))
        return false;
    // Bound by position; the same prepared statement is reused for each row.
    for (const auto &[number, value] : rows) {
        q.bindValue(0, number);
        q.bindValue(1, QString::fromUtf8(value));
        if (!run(q))
            return false;
    }
    return true;
}

// Returns false at the first failing step with error() set; nothing is rolled back here, since
// create() throws the whole file away on failure.
bool RegisterWriter::write()
{
    // Journaling and syncing are off: the file is temporary, nobody else reads it before it is
    // complete, and a failed write discards it, so crash safety would only cost time.
    const QStringList schema = {
        QStringLiteral("PRAGMA journal_mode=OFF"),
        QStringLiteral("PRAGMA synchronous=OFF"),
        QStringLiteral("create table Grupy (gru_GruId INTEGER PRIMARY KEY, gru_Typ SMALLINT NOT NULL, "
                       "gru_Nazwa VARCHAR(100) NOT NULL)"),
        QStringLiteral("create table Trwale (srt_srtId INTEGER PRIMARY KEY, srt_Typ SMALLINT NOT NULL, "
                       "srt_NrInwent VARCHAR(40) NOT NULL, srt_Nazwa VARCHAR(255) NOT NULL, srt_Grupa VARCHAR(100), "
                       "SrT_Stan SMALLINT NOT NULL DEFAULT 0)"),
        QStringLiteral("create table Wyposazenie (wyp_wypId INTEGER PRIMARY KEY, wyp_NrInwent VARCHAR(40) NOT NULL, "
                       "wyp_Nazwa VARCHAR(255) NOT NULL, wyp_JednostkaMiary VARCHAR(20), "
                       "wyp_Ilosc DECIMAL(18,4) NOT NULL DEFAULT 0, wyp_Stan SMALLINT NOT NULL DEFAULT 0)"),
        QStringLiteral("create table TrwaleOsobyOdpowiedzialne (srOO_srOOId INTEGER PRIMARY KEY, "
                       "srOO_srtId INTEGER NOT NULL, srOO_PrcImieNazwisko VARCHAR(100), srOO_DataOd DATETIME, "
                       "srOO_DataDo DATETIME)"),
        QStringLiteral("create table TrwaleMiejscaUzytkowania (srMU_srMUId INTEGER PRIMARY KEY, "
                       "srMU_srtId INTEGER NOT NULL, srMU_Nazwa VARCHAR(100), srMU_DataOd DATETIME, "
                       "srMU_DataDo DATETIME)"),
        QStringLiteral("create table WyposazenieOsobyOdpowiedzialne (wyOO_wyOOId INTEGER PRIMARY KEY, "
                       "wyOO_wypId INTEGER NOT NULL, WyOO_PrcImieNazwisko VARCHAR(100), wyOO_DataOd DATETIME, "
                       "wyOO_DataDo DATETIME)"),
        QStringLiteral("create table WyposazenieMiejscaUzytkowania (wyMU_wyMUId INTEGER PRIMARY KEY, "
                       "wyMU_wypId INTEGER NOT NULL, wyMU_Nazwa VARCHAR(100), wyMU_DataOd DATETIME, "
                       "wyMU_DataDo DATETIME)"),
        QStringLiteral("create table Firma (fir_Numer INTEGER PRIMARY KEY, fir_Wartosc VARCHAR(255))"),
    };
    // Indexes are built after the data: one sorted build is much cheaper than growing them row by row.
    const QStringList indexes = {
        QStringLiteral("create unique index Trwale_NrInwent on Trwale(srt_NrInwent)"),
        QStringLiteral("create index Trwale_TypGrupa on Trwale(srt_Typ, srt_Grupa)"),
        QStringLiteral("create unique index Wyposazenie_NrInwent on Wyposazenie(wyp_NrInwent)"),
        QStringLiteral("create index Grupy_TypNazwa on Grupy(gru_Typ, gru_Nazwa)"),
        QStringLiteral("create index TrwaleOsobyOdpowiedzialne_srtId on TrwaleOsobyOdpowiedzialne(srOO_srtId)"),
        QStringLiteral("create index TrwaleMiejscaUzytkowania_srtId on TrwaleMiejscaUzytkowania(srMU_srtId)"),
        QStringLiteral("create index WyposazenieOsobyOdpowiedzialne_wypId on WyposazenieOsobyOdpowiedzialne(wyOO_wypId)"),
        QStringLiteral("create index WyposazenieMiejscaUzytkowania_wypId on WyposazenieMiejscaUzytkowania(wyMU_wypId)"),
    };

    // Every kind is present even in a tiny register, so each kind of sheet can be tried on it.
    int intangibleCount = qRound(mAssetCount * 0.05);
    // E.g. 100 assets give 5 intangible, 15 equipment and 80 fixed cards.
    int equipmentCount = qRound(mAssetCount * 0.15);
    int fixedCount = mAssetCount - intangibleCount - equipmentCount;
    // For tiny counts rounding gives zero, so each kind gets at least one: 1 asset yields 1
    // intangible, 1 equipment and 1 fixed card, 3 rows in all. Zero assets stay empty.
    if (mAssetCount > 0) {
        intangibleCount = std::max(intangibleCount, 1);
        equipmentCount = std::max(equipmentCount, 1);
        fixedCount = std::max(mAssetCount - intangibleCount - equipmentCount, 1);
    }

    // Built before any table exists and before the counts are used, keeping the draw order fixed
    // for a given seed.
    buildCatalog();
    for (const QString &sql : schema) {
        if (!exec(sql))
            return false;
    }
    // One transaction for all inserts; without it SQLite would commit every row separately.
    if (!mDb.transaction()) {
        mError = mDb.lastError().text();
        return false;
    }
    // Groups come first; cards take their group names from the same catalog, not from the table.
    if (!writeGroups() || !writeCards(fixedCount, intangibleCount) || !writeEquipment(equipmentCount)
        || !writeCompany())
        return false;
    // Built after the data and inside the same transaction; a duplicate inventory number would
    // make a unique index fail and the whole register with it.
    for (const QString &sql : indexes) {
        if (!exec(sql))
            return false;
    }
    if (!mDb.commit()) {
        mError = mDb.lastError().text();
        return false;
    }
    return true;
}

} // namespace

// Returns true when the register is in place at fileName. On false, *error (when error is not
// null) holds a Polish message naming the file.
bool DemoRegister::create(const QString &fileName, int assetCount, quint32 seed, QString *error)
{
    // Stores the message only when the caller asked for it, and always yields false so every check
    // can return it directly.
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    const QString shownName = QDir::toNativeSeparators(fileName);
    // Zero is accepted and makes a register with empty tables.
    if (assetCount < 0)
        return fail(QString::fromUtf8("Liczba środków trwałych nie może być ujemna."));
    const QFileInfo target(fileName);
    // Checked first so the user gets a message naming the folder rather than a driver error from
    // the temporary file.
    if (!target.absoluteDir().exists())
        return fail(QString::fromUtf8("Nie można utworzyć pliku %1: folder %2 nie istnieje.")
                        .arg(shownName, QDir::toNativeSeparators(target.absolutePath())));

    // Written beside the target under a name of its own, so that the target is replaced in one
    // rename and nothing else ever sees a half-written register. The name is only reserved here:
    // SQLite makes the file itself, with the permissions every new file gets.
    QString tmpName;
    {
        // The leading dot and .tmp suffix keep the reserved name apart from the target; the XXXXXX
        // part is filled in by QTemporaryFile to make it unique in the folder.
        QTemporaryFile reserved(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.tmp").arg(target.fileName())));
        if (!reserved.open())
            return fail(QString::fromUtf8("Nie można utworzyć pliku tymczasowego w folderze %1: %2")
                            .arg(QDir::toNativeSeparators(target.absolutePath()), reserved.errorString()));
        // The name is read while the file exists; QTemporaryFile deletes its file when it goes out
        // of scope at the closing brace, leaving only the name for SQLite.
        tmpName = reserved.fileName();
    }

    // Gives each call its own connection name, so calls running at the same time do not share or
    // remove each other's connection.
    static QAtomicInt connectionCounter;
    const QString connection = QStringLiteral("spisarka_demoregister_%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    bool written = false;
    QString writeError;
    {
        // The handle lives only inside this block: it must be destroyed before removeDatabase
        // below, which otherwise finds the connection still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(tmpName);
        if (!db.open()) {
            writeError = db.lastError().text();
        } else {
            // write() runs on this open connection; its error text is kept whether or not it
            // succeeded.
            RegisterWriter writer(db, seed, assetCount);
            written = writer.write();
            writeError = writer.error();
            db.close();
        }
    }
    // Called after the block so no QSqlDatabase copy of this connection is left alive.
    QSqlDatabase::removeDatabase(connection);

    // The half-written file is removed so nothing at the temporary name is left behind.
    if (!written) {
        QFile::remove(tmpName);
        return fail(QString::fromUtf8("Nie udało się utworzyć bazy demonstracyjnej %1: %2").arg(shownName, writeError));
    }
    QString swapError;
    // Only a complete register reaches this point; when the swap fails the temporary file is
    // removed and the swap's own message is passed on.
    if (!SqliteFileSwap::replace(tmpName, fileName, &swapError)) {
        QFile::remove(tmpName);
        return fail(swapError);
    }
    return true;
}

} // namespace Spisarka
