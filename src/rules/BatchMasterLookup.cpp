/*
 * Answers questions about codes from rows kept in memory, loaded one company and one master at a
 * time. Every question takes the same path: refuse a company that does not fit the parameter,
 * fetch that company's entry, run the statement if the master is still unread, then look the code
 * up in a hash. Filling and looking up must form the hash key in the same way, so a change to one
 * side needs the same change on the other.
 */
#include "BatchMasterLookup.h"

#include "DataProvider.h"

#include <limits>
#include <optional>

namespace {

// The flag is kept apart from the rows so that a company with no rows in a master also counts as
// read and is not asked for again.
template <class Row> struct Master {
    bool read = false;
    QHash<QString, Row> rows;
};

QString key(int code)
{
    return QString::number(code);
}

// The separator keeps the two parts from running together: code 1 with indicator "23" and code 12
// with indicator "3" would otherwise both give "123".
QString key(int code, const QString &indicator)
{
    return QString::number(code) + u'\x1f' + indicator;
}

template <class Row> std::optional<Row> find(const Master<Row> &master, const QString &key)
{
    const auto found = master.rows.constFind(key);
    if (found == master.rows.cend())
        return std::nullopt;
    return *found;
}

// Guards the SmallInt parameter of the statements. Company 40000, for example, is above 32767, so
// it is answered as not found without a statement and without an entry in m_companies.
bool isSmallInteger(int value)
{
    return value >= std::numeric_limits<qint16>::min()
        && value <= std::numeric_limits<qint16>::max();
}

} // namespace

// The rows the auxiliary datasets of the screen would offer: their filters are in the
// statements.
struct BatchMasterLookup::CompanyMasters {
    Master<ExpenseRow> expenses;
    Master<QString> accounts;
    Master<QString> concepts;
    Master<QString> beneficiaries;
};

BatchMasterLookup::BatchMasterLookup(DataProvider *provider)
    : m_provider(provider)
{ }

BatchMasterLookup::~BatchMasterLookup() = default;

BatchMasterLookup::CompanyMasters &BatchMasterLookup::masters(int company)
{
    // The subscript adds a null pointer for a company not met before, which is filled just below.
    // The entry lives on the heap, so the returned reference stays good when the hash grows.
    std::shared_ptr<CompanyMasters> &entry = m_companies[company];
    if (!entry)
        entry = std::make_shared<CompanyMasters>();
    return *entry;
}

QList<QVariantList> BatchMasterLookup::rowsOf(const QString &statement, int company)
{
    return m_provider
        ->execute(statement, { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, company } })
        .rowLists();
}

std::optional<ExpenseRow> BatchMasterLookup::expense(int company, int code)
{
    if (!isSmallInteger(company))
        return std::nullopt;
    Master<ExpenseRow> &master = masters(company).expenses;
    if (!master.read) {
        const QList<QVariantList> rows
            = rowsOf(QStringLiteral("SELECT COD_GAST, NOM_GAST, TIP_GAST FROM NM_GACON "
                                    "WHERE COD_EMPR = :P_COD_EMPR AND COD_GAST > 0"),
                company);
        for (const QVariantList &row : rows)
            master.rows.insert(
                key(row.at(0).toInt()), ExpenseRow { row.at(1).toString(), row.at(2).toString() });
        // Set only after the rows are in: if the statement throws, the master stays unread and the
        // next question tries again.
        master.read = true;
    }
    return find(master, key(code));
}

std::optional<QString> BatchMasterLookup::accountName(int company, const QString &code)
{
    if (!isSmallInteger(company))
        return std::nullopt;
    Master<QString> &master = masters(company).accounts;
    if (!master.read) {
        const QList<QVariantList> rows = rowsOf(
            QStringLiteral("SELECT COD_CUEN, NOM_CUEN FROM NM_CTACO WHERE COD_EMPR = :P_COD_EMPR"),
            company);
        // Account codes are text and serve as the key just as they were read, so they do not go
        // through key().
        for (const QVariantList &row : rows)
            master.rows.insert(row.at(0).toString(), row.at(1).toString());
        master.read = true;
    }
    return find(master, code);
}

std::optional<QString> BatchMasterLookup::conceptName(int company, int code)
{
    if (!isSmallInteger(company))
        return std::nullopt;
    Master<QString> &master = masters(company).concepts;
    if (!master.read) {
        const QList<QVariantList> rows
            = rowsOf(QStringLiteral("SELECT COD_CONC, NOM_CONC FROM NM_CONCE "
                                    "WHERE COD_EMPR = :P_COD_EMPR AND COD_CONC > 0"),
                company);
        for (const QVariantList &row : rows)
            master.rows.insert(key(row.at(0).toInt()), row.at(1).toString());
        master.read = true;
    }
    return find(master, key(code));
}

std::optional<QString> BatchMasterLookup::beneficiaryName(
    int company, int code, const QString &indicator)
{
    if (!isSmallInteger(company))
        return std::nullopt;
    Master<QString> &master = masters(company).beneficiaries;
    if (!master.read) {
        const QList<QVariantList> rows
            = rowsOf(QStringLiteral("SELECT COD_PROV, IND_PROV, NOM_PROV FROM NM_BEPRO "
                                    "WHERE COD_EMPR = :P_COD_EMPR AND COD_PROV > 0"),
                company);
        for (const QVariantList &row : rows)
            master.rows.insert(key(row.at(0).toInt(), row.at(1).toString()), row.at(2).toString());
        master.read = true;
    }
    return find(master, key(code, indicator));
}
