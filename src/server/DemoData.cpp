/*
 * Fills a database with four demo companies, their payroll masters, the accounting rules built on
 * them, and a logo drawn for each company. The rows come from constant tables; seed() and
 * insertRules() turn them into lists of values, and insert() builds the statement from the schema.
 * Two rules of company 4 can be stored only while the write guards are absent, so
 * seedEarlierRules() runs without guards and seed() after it, with or without them.
 * seedIntoEmpty() does the whole of it in one transaction on a database whose schema already
 * exists: it locks, counts the rows, and either reports the tables that hold some or lifts the
 * guards, seeds and commits.
 */
#include "DemoData.h"

#include "Database.h"
#include "Schema.h"
#include "WriteOrigin.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSqlError>
#include <QSqlQuery>

#include <iterator>

namespace {

// Inserts one row of `values`, in the schema's column order, into `tableName`.
void insert(Database &database, const QString &tableName, const QVariantList &values)
{
    const SchemaTable *table = Schema::table(tableName);
    QStringList names;
    QStringList markers;
    QList<ParamValue> params;
    for (qsizetype i = 0; i < values.size(); ++i) {
        // Values are matched to columns by position alone: one added, left out or moved in a
        // caller shifts the later ones into the wrong columns. A shorter list leaves the last
        // columns out of the statement; a longer one than the table has columns must not be
        // passed.
        const SchemaColumn &column = table->columns.at(i);
        names << column.name;
        markers << u':' + column.name;
        params.append({ column.name, column.type, values.at(i) });
    }
    // The text depends only on the table and the number of values, so from the second row of a
    // table on prepare() hands back the statement it kept.
    const auto statement = database.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                .arg(table->name, names.join(QStringLiteral(", ")),
                                                    markers.join(QStringLiteral(", "))));
    database.execute(*statement, params);
    statement->finish();
}

struct Company {
    int code;
    const char *name;
    // A double holds whole numbers exactly up to 2^53, so these nine-digit numbers are stored
    // unrounded.
    double taxNumber;
    const char *initials;
};

// The codes are more than keys: logo() picks colours and shape by them, and seed() treats 3 and 4
// apart. A company with code 5 would get the colours of company 4 and the default shape of logo().
const Company companies[] = {
    { 1, "INDUSTRIAS ANDINAS DEL VALLE S.A.S.", 900123456, "INDANDES" },
    { 2, "COMERCIALIZADORA LOS CEDROS LTDA.", 800456789, "CEDROS" },
    { 3, "SERVICIOS TÉCNICOS DEL CARIBE S.A.", 890112233, "SERTECA" },
    { 4, "TRANSPORTES Y LOGÍSTICA DEL SINÚ S.A.S.", 901234567, "TRANSINU" },
};

struct Concept {
    int code;
    const char *name;
    const char *kind;
};

// A rule of type "C" refers to one of these by its item: the rule with item 20 belongs to the
// concept with code 20. Concepts 3 and 22 have no rule in rules[].
const Concept concepts[] = {
    { 1, "SUELDO BÁSICO", "D" },
    { 2, "HORAS EXTRAS DIURNAS", "D" },
    { 3, "RECARGO NOCTURNO", "D" },
    { 4, "AUXILIO DE TRANSPORTE", "D" },
    { 5, "COMISIONES POR VENTAS", "D" },
    { 6, "BONIFICACIÓN POR PRODUCTIVIDAD", "D" },
    { 20, "APORTE SALUD EMPLEADO", "R" },
    { 21, "APORTE PENSIÓN EMPLEADO", "R" },
    { 22, "RETENCIÓN EN LA FUENTE", "R" },
};

// The code identifies a beneficiary only together with the indicator: code 1 occurs three times
// below, under "A", "P" and "O".
struct Beneficiary {
    int code;
    const char *name;
    const char *indicator;
    // 0 means none and is stored as null, through numberOrNull().
    double taxNumber;
};

const Beneficiary beneficiaries[] = {
    { 1, "SERVICIO NACIONAL DE APRENDIZAJE SENA", "A", 899999034 },
    { 2, "INSTITUTO COLOMBIANO BIENESTAR FAMILIAR", "A", 899999239 },
    { 3, "CAJA DE COMPENSACIÓN FAMILIAR", "A", 890303093 },
    { 1, "CESANTÍAS", "P", 0 },
    { 2, "INTERESES SOBRE CESANTÍAS", "P", 0 },
    { 3, "PRIMA DE SERVICIOS", "P", 0 },
    { 4, "VACACIONES", "P", 0 },
    { 1, "FONDO DE EMPLEADOS", "O", 805001234 },
    { 2, "COOPERATIVA MULTIACTIVA", "O", 805009876 },
    { 3, "EMBARGOS JUDICIALES", "O", 0 },
};

struct Expense {
    int code;
    const char *name;
    const char *kind;
};

// Rules name these codes in their expense field. Code 1 is the general expense, the only one of
// kind "G"; the guards refuse it beside another expense, as with item 2 in
// fourthCompanyEarlierRules, which has both 1 and 10.
const Expense expenses[] = {
    { 1, "GASTOS GENERALES DE PERSONAL", "G" },
    { 10, "GASTOS DE ADMINISTRACIÓN", "P" },
    { 20, "GASTOS DE VENTAS", "P" },
    { 30, "COSTOS DE PRODUCCIÓN", "P" },
};

struct Account {
    const char *code;
    const char *name;
};

// Each company receives this whole list, and the accounts named in rules[] must be in it. 510518
// and 252510, which fourthCompanyRules names, are absent: that is what makes those two rules
// examples of a fault, so adding them here would spoil the demo.
const Account accounts[] = {
    { "510506", "SUELDOS - ADMINISTRACIÓN" },
    { "510515", "HORAS EXTRAS Y RECARGOS - ADMINISTRACIÓN" },
    { "510527", "AUXILIO DE TRANSPORTE - ADMINISTRACIÓN" },
    { "510530", "CESANTÍAS - ADMINISTRACIÓN" },
    { "510533", "INTERESES SOBRE CESANTÍAS - ADMINISTRACIÓN" },
    { "510536", "PRIMA DE SERVICIOS - ADMINISTRACIÓN" },
    { "510539", "VACACIONES - ADMINISTRACIÓN" },
    { "510548", "BONIFICACIONES - ADMINISTRACIÓN" },
    { "510572", "APORTES CAJAS DE COMPENSACIÓN FAMILIAR" },
    { "510575", "APORTES I.C.B.F." },
    { "510578", "APORTES SENA" },
    { "520506", "SUELDOS - VENTAS" },
    { "520518", "COMISIONES - VENTAS" },
    { "720506", "SUELDOS - MANO DE OBRA DIRECTA" },
    { "237005", "APORTES A ENTIDADES PROMOTORAS DE SALUD" },
    { "237010", "APORTES PARAFISCALES SOBRE NÓMINA" },
    { "237030", "FONDO DE EMPLEADOS" },
    { "237045", "EMBARGOS JUDICIALES" },
    { "238030", "FONDOS DE CESANTÍAS Y/O PENSIONES" },
    { "250505", "SALARIOS POR PAGAR" },
    { "251010", "CESANTÍAS CONSOLIDADAS" },
    { "251505", "INTERESES SOBRE CESANTÍAS" },
    { "252505", "PRIMA DE SERVICIOS" },
    { "253005", "VACACIONES CONSOLIDADAS" },
};

// The type says which master the item belongs to: "C" a concept, and "A", "P" or "O" the
// beneficiary with that indicator. So item 1 of type "A" is beneficiary 1 of "A", and its
// beneficiary field repeats that row's tax number, 899999034.
struct Rule {
    int item;
    const char *account;
    const char *counterAccount; // empty: none
    int expense;
    const char *type;
    double beneficiary; // 0: none
    const char *remark;
};

// Stored alike for companies 1 and 2. Item 1 of type "C" has three rules, one for each of the
// expenses 10, 20 and 30, and none for the general expense 1, so the guards accept them.
const Rule rules[] = {
    { 1, "510506", "250505", 10, "C", 0, "SUELDOS DEL PERSONAL ADMINISTRATIVO" },
    { 1, "520506", "250505", 20, "C", 0, "SUELDOS DE LA FUERZA DE VENTAS" },
    { 1, "720506", "250505", 30, "C", 0, "" },
    { 2, "510515", "250505", 10, "C", 0, "" },
    { 4, "510527", "250505", 1, "C", 0, "AUXILIO LEGAL DE TRANSPORTE" },
    { 5, "520518", "250505", 20, "C", 0, "" },
    { 6, "510548", "", 10, "C", 0, "SIN CONTRAPARTIDA" },
    { 20, "250505", "237005", 1, "C", 0, "" },
    { 21, "250505", "238030", 1, "C", 0, "" },
    { 1, "510578", "237010", 1, "A", 899999034, "APORTE DEL 2%" },
    { 2, "510575", "237010", 1, "A", 899999239, "APORTE DEL 3%" },
    { 3, "510572", "237010", 1, "A", 890303093, "APORTE DEL 4%" },
    { 1, "510530", "251010", 10, "P", 0, "" },
    { 2, "510533", "251505", 10, "P", 0, "" },
    { 3, "510536", "252505", 10, "P", 0, "" },
    { 4, "510539", "253005", 10, "P", 0, "" },
    { 1, "250505", "237030", 1, "O", 805001234, "DESCUENTO POR LIBRANZA" },
    { 3, "250505", "237045", 1, "O", 0, "ORDEN DEL JUZGADO" },
};

// The fourth company's rules were set up in a hurry: a few of each fault the review of a rule set
// finds, so that a new user sees it find something; its other rules are sound. They live in a
// company of their own because the first three are the ones most tests read.
const Account fourthCompanyGroupAccounts[] = {
    { "5205", "GASTOS DE PERSONAL - VENTAS" },
};

// The faults to be found: items 3 of "C" and 3 of "P" name accounts missing from the chart, item 5
// posts to the group account 5205, item 6 has no counter account, and item 20 has the same account
// on both sides. None of them may be of a kind the guards refuse, because seed() also runs while
// they stand.
const Rule fourthCompanyRules[] = {
    // Production is not posted yet: no rule for expense 30.
    { 1, "510506", "250505", 10, "C", 0, "SUELDOS DEL PERSONAL ADMINISTRATIVO" },
    { 1, "520506", "250505", 20, "C", 0, "SUELDOS DE LA FUERZA DE VENTAS" },
    { 3, "510518", "250505", 1, "C", 0, "CUENTA DADA DE BAJA" },
    { 4, "510527", "250505", 1, "C", 0, "AUXILIO LEGAL DE TRANSPORTE" },
    { 5, "5205", "250505", 1, "C", 0, "CUENTA DE GRUPO" },
    { 6, "510548", "", 1, "C", 0, "SIN CONTRAPARTIDA" },
    { 20, "250505", "250505", 1, "C", 0, "" },
    { 21, "250505", "238030", 1, "C", 0, "" },
    { 1, "510578", "237010", 1, "A", 899999034, "APORTE DEL 2%" },
    { 2, "510575", "237010", 1, "A", 899999239, "APORTE DEL 3%" },
    { 1, "510530", "251010", 1, "P", 0, "" },
    { 2, "510533", "251505", 1, "P", 0, "" },
    { 3, "510536", "252510", 1, "P", 0, "CONTRAPARTIDA DADA DE BAJA" },
    { 1, "250505", "237030", 1, "O", 805001234, "DESCUENTO POR LIBRANZA" },
};

// Rules of the fourth company stored before the database refused a general expense beside
// another: the guards would refuse them now, so they go in before the guards are made.
const Rule fourthCompanyEarlierRules[] = {
    { 2, "510515", "250505", 1, "C", 0, "HORAS EXTRAS - ANTES" },
    { 2, "510515", "250505", 10, "C", 0, "" },
};

struct Program {
    const char *code;
    const char *name;
    const char *path;
};

const Program programs[] = {
    { "VNmConce", "Conceptos de Nómina", "Nómina/Maestros/Conceptos de Nómina" },
    { "VNmBepro", "Beneficiarios de Parafiscales y Provisiones", "Nómina/Maestros/Beneficiarios" },
    { "VNmGacon", "Gastos de Nómina", "Nómina/Maestros/Gastos y Centros de Costo" },
    { "VNmctaco", "Plan de Cuentas", "Contabilidad/Maestros/Plan de Cuentas" },
    { "VNmIcimp", "Relación Cuentas - Concepto (Centro Costo)",
        "Nómina/Procesos/Imputación Contable" },
};

// Turns the empty text, which means none in the tables above, into a null value. The pointer
// itself must not be null.
QVariant textOrNull(const char *text)
{
    return *text ? QVariant(QString::fromUtf8(text)) : QVariant();
}

// The exact comparison is enough because the tables write "none" as a literal 0; a real zero
// cannot be stored through here.
QVariant numberOrNull(double number)
{
    return number != 0 ? QVariant(number) : QVariant();
}

// Stores the rules from begin up to, not including, end. Each is stamped one minute after the one
// before, starting `minute` minutes after 8:30 on a fixed day, so the stamps do not depend on when
// the seeding runs. For rules[], 18 rows from minute 0, they run from 8:30 to 8:47.
void insertRules(Database &database, int company, const Rule *begin, const Rule *end, int minute)
{
    const QDateTime stamp(QDate(2024, 1, 15), QTime(8, 30));
    for (const Rule *rule = begin; rule != end; ++rule)
        insert(database, QStringLiteral("NM_ICIMP"),
            { company, rule->item, QString::fromLatin1(rule->account),
                textOrNull(rule->counterAccount), rule->expense, QString::fromLatin1(rule->type),
                numberOrNull(rule->beneficiary), textOrNull(rule->remark),
                DemoData::userCode.toString(), stamp.addSecs(60 * minute++), QStringLiteral("A"),
                QVariant() });
}

} // namespace

QString DemoData::fileName()
{
    return QStringLiteral("demo.sqlite");
}

QByteArray DemoData::logo(int company)
{
    // Shapes only: drawing text would need the application's fonts.
    static const QColor palettes[][2] = {
        { QColor(0x1f, 0x4e, 0x79), QColor(0xf2, 0xa9, 0x00) },
        { QColor(0x2e, 0x7d, 0x32), QColor(0xa5, 0xd6, 0xa7) },
        { QColor(0x00, 0x83, 0x8f), QColor(0xff, 0x70, 0x43) },
        { QColor(0x6a, 0x1b, 0x9a), QColor(0xff, 0xd5, 0x4f) },
    };
    // Codes outside 1 to 4 are clamped instead of reading past the palettes: 3 gives index 2, and
    // 9 gives index 3. The switch below uses the code unclamped, so 9 gets the default shape.
    const auto &colors = palettes[qBound(1, company, 4) - 1];
    QImage image(240, 150, QImage::Format_ARGB32);
    // Otherwise the resolution stored in the PNG is the screen's, or a default without one: the
    // same demo would differ byte for byte with the process that seeded it.
    constexpr int dotsPerMetre = 3780; // 96 dots an inch
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    // A new QImage holds uninitialised memory; without the fill the corners outside the rounded
    // badge would be arbitrary pixels.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors[0]);
    painter.drawRoundedRect(QRectF(10, 10, 220, 130), 18, 18);
    painter.setBrush(colors[1]);
    switch (company) {
    case 1: {
        QPainterPath mountains;
        mountains.moveTo(30, 120);
        mountains.lineTo(90, 40);
        mountains.lineTo(125, 85);
        mountains.lineTo(155, 55);
        mountains.lineTo(210, 120);
        mountains.closeSubpath();
        painter.drawPath(mountains);
        break;
    }
    case 2:
        painter.drawEllipse(QPointF(120, 60), 45, 35);
        // Starts at y 85 while the ellipse reaches down to 95 (60 + 35), so the two overlap and no
        // gap shows.
        painter.drawRect(QRectF(112, 85, 16, 40));
        break;
    case 4: {
        QPainterPath arrow;
        arrow.moveTo(35, 60);
        arrow.lineTo(140, 60);
        arrow.lineTo(140, 35);
        arrow.lineTo(205, 75);
        arrow.lineTo(140, 115);
        arrow.lineTo(140, 90);
        arrow.lineTo(35, 90);
        arrow.closeSubpath();
        painter.drawPath(arrow);
        break;
    }
    default:
        // Company 3 comes here too. The bars start at y 45, 73 and 101, and the last ends at 115,
        // inside the badge, which ends at 140.
        for (int wave = 0; wave < 3; ++wave)
            painter.drawRoundedRect(QRectF(35, 45 + wave * 28, 170, 14), 7, 7);
        break;
    }
    // The painting has to be finished before the image is saved, while the painter still exists.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Needs the write guards absent, and leaves the transaction to the caller. The rules go in before
// company 4 and its masters exist; seed() adds those afterwards.
void DemoData::seedEarlierRules(Database &database)
{
    insertRules(
        database, 4, std::begin(fourthCompanyEarlierRules), std::end(fourthCompanyEarlierRules), 0);
}

// Expects empty tables and opens no transaction of its own, so a caller that wants all or nothing
// must hold one. Within a company the masters go in before the rules that name them.
void DemoData::seed(Database &database)
{
    for (const Company &company : companies) {
        const int code = company.code;
        insert(database, QStringLiteral("GN_EMPRE"),
            { code, QString::fromUtf8(company.name), company.taxNumber,
                QString::fromUtf8(company.initials), logo(code) });
        for (const Concept &payrollConcept : concepts)
            insert(database, QStringLiteral("NM_CONCE"),
                { code, payrollConcept.code, QString::fromUtf8(payrollConcept.name),
                    QString::fromLatin1(payrollConcept.kind) });
        for (const Beneficiary &beneficiary : beneficiaries)
            insert(database, QStringLiteral("NM_BEPRO"),
                { code, beneficiary.code, QString::fromUtf8(beneficiary.name),
                    QString::fromLatin1(beneficiary.indicator),
                    numberOrNull(beneficiary.taxNumber) });
        for (const Expense &expense : expenses)
            insert(database, QStringLiteral("NM_GACON"),
                { code, expense.code, QString::fromUtf8(expense.name),
                    QString::fromLatin1(expense.kind) });
        for (const Account &account : accounts)
            insert(database, QStringLiteral("NM_CTACO"),
                { code, QString::fromLatin1(account.code), QString::fromUtf8(account.name) });
        // The third company is new: it has its masters but no rules yet.
        if (code == 3)
            continue;
        if (code == 4) {
            for (const Account &account : fourthCompanyGroupAccounts)
                insert(database, QStringLiteral("NM_CTACO"),
                    { code, QString::fromLatin1(account.code), QString::fromUtf8(account.name) });
            // The stamps go on where seedEarlierRules() stopped: its two rules took 8:30 and 8:31,
            // so these start at 8:32 and stay the later ones.
            insertRules(database, code, std::begin(fourthCompanyRules),
                std::end(fourthCompanyRules), int(std::size(fourthCompanyEarlierRules)));
        } else {
            insertRules(database, code, std::begin(rules), std::end(rules), 0);
        }
    }
    // Programs belong to no company, hence outside the loop: inside it they would be inserted four
    // times.
    for (const Program &program : programs)
        insert(database, QStringLiteral("GN_PROGR"),
            { QString::fromLatin1(program.code), QString::fromUtf8(program.name),
                QString::fromUtf8(program.path) });
}

// Returns an empty list when the demo was stored, else the tables that already held rows, with
// their counts, and nothing is changed. A failure raises, and the transaction's destructor then
// rolls everything back.
QList<TableRowCount> DemoData::seedIntoEmpty(Database &database)
{
    const SqlDialect &dialect = database.dialect();
    Transaction transaction(database);
    // Two processes seeding at once would each find the tables empty.
    if (const QString lock = dialect.schemaLockStatement(); !lock.isEmpty())
        database.run(lock);
    // The demo's rules are its demo user's, loaded by the installation.
    transaction.handOver(userCode.toString(), WriteOrigin::load);
    QList<TableRowCount> holding;
    for (const SchemaTable &table : Schema::tables()) {
        const QString statement = QStringLiteral("SELECT COUNT(*) FROM %1").arg(table.name);
        // Made anew for each table, so that no query is still open on the connection when the
        // guards are dropped or the transaction ends.
        QSqlQuery query(database.connection());
        if (!query.exec(statement) || !query.next())
            database.fail(QStringLiteral("No se pudo ejecutar la sentencia:\n%1").arg(statement),
                query.lastError());
        if (const qint64 rows = query.value(0).toLongLong(); rows > 0)
            holding.append({ table.name, rows });
    }
    // Leaves without commit(), so the transaction is rolled back. The loop has gone through the
    // tables to the end first, so the caller gets the full list and not just the first one found.
    if (!holding.isEmpty())
        return holding;
    // The earlier rules are what the guards refuse; the guards stand again before the rest.
    const QList<WriteGuard> guards = Schema::writeGuards();
    // SQLite and PostgreSQL both undo schema changes on rollback, so a failure between here and
    // commit() brings the guards back along with the empty tables.
    for (const WriteGuard &guard : guards)
        for (const QString &statement : dialect.schemaWriter().dropGuardStatements(guard))
            database.run(statement);
    seedEarlierRules(database);
    // Must come after the earlier rules, which the guards would refuse, and before the commit, or
    // the database would be left without guards.
    for (const WriteGuard &guard : guards)
        for (const QString &statement :
            dialect.schemaWriter().guardStatements(guard, database.schema()))
            database.run(statement);
    seed(database);
    transaction.commit();
    return {};
}
