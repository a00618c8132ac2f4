/*
 * Holds the fixed list of masters a load can fill, pairing each file header name with a schema
 * column, and answers lookups over it. The list is built once, on first use, and the lookups by
 * name walk that same list. Column widths are not kept here: they are read from the schema,
 * through the column's name, when asked for.
 */
#include "MasterTables.h"

#include "Schema.h"

namespace {

MasterField field(const char *header, const char *column, bool key = false)
{
    // The braces fill MasterField by position, so reordering its members would silently shift
    // these values. A plain field is not limited to digits or to a set of letters.
    return { QString::fromUtf8(header), QString::fromLatin1(column), key, false, {}, {} };
}

// `key` comes last here, though third in MasterField, so that it can default to false.
MasterField letters(const char *header, const char *column, QStringList allowed,
    const char *meaning, bool key = false)
{
    return { QString::fromUtf8(header), QString::fromLatin1(column), key, false, std::move(allowed),
        QString::fromUtf8(meaning) };
}

QList<MasterTable> makeMasters()
{
    // A usage statement must select the key fields in the order they are listed, then the count:
    // for beneficiarios, codigo and indicador match COD_CONC and TIP_CONC. The field cuenta is
    // written out because field() leaves digitsOnly false.
    return {
        { QStringLiteral("empresas"), QStringLiteral("GN_EMPRE"), false,
            { field("empresa", "COD_EMPR", true), field("nombre", "NOM_EMPR"),
                field("nit", "NIT_EMPR"), field("sigla", "INI_EMPR") },
            QStringLiteral("SELECT COD_EMPR, COUNT(*) FROM NM_ICIMP GROUP BY COD_EMPR") },
        { QStringLiteral("cuentas"), QStringLiteral("NM_CTACO"), true,
            { { QStringLiteral("cuenta"), QStringLiteral("COD_CUEN"), true, true, {}, {} },
                field("nombre", "NOM_CUEN") },
            // An account is used on either side of a rule.
            QStringLiteral("SELECT CUENTA, COUNT(*) FROM (SELECT COD_CUEN AS CUENTA FROM NM_ICIMP "
                           "WHERE COD_EMPR = :COD_EMPR UNION ALL SELECT COD_CTRP FROM NM_ICIMP "
                           "WHERE COD_EMPR = :COD_EMPR AND COD_CTRP IS NOT NULL) USOS GROUP BY "
                           "CUENTA") },
        { QStringLiteral("gastos"), QStringLiteral("NM_GACON"), true,
            { field("gasto", "COD_GAST", true), field("nombre", "NOM_GAST"),
                letters("tipo", "TIP_GAST", { QStringLiteral("G"), QStringLiteral("P") },
                    "G (general) o P (particular)") },
            QStringLiteral("SELECT COD_GAST, COUNT(*) FROM NM_ICIMP WHERE COD_EMPR = :COD_EMPR "
                           "GROUP BY COD_GAST") },
        { QStringLiteral("conceptos"), QStringLiteral("NM_CONCE"), true,
            { field("concepto", "COD_CONC", true), field("nombre", "NOM_CONC"),
                letters("tipo", "TIP_CONC", { QStringLiteral("D"), QStringLiteral("R") },
                    "D (devengo) o R (deducción)") },
            QStringLiteral("SELECT COD_CONC, COUNT(*) FROM NM_ICIMP WHERE COD_EMPR = :COD_EMPR "
                           "AND TIP_CONC = 'C' GROUP BY COD_CONC") },
        { QStringLiteral("beneficiarios"), QStringLiteral("NM_BEPRO"), true,
            { field("codigo", "COD_PROV", true),
                letters("indicador", "IND_PROV",
                    { QStringLiteral("A"), QStringLiteral("P"), QStringLiteral("O") },
                    "A (parafiscal), P (provisión) u O (otros)", true),
                field("nombre", "NOM_PROV"), field("nit", "NIT_PROV") },
            // A beneficiary is the item of the rules of the item type its indicator names.
            QStringLiteral("SELECT COD_CONC, TIP_CONC, COUNT(*) FROM NM_ICIMP WHERE COD_EMPR = "
                           ":COD_EMPR AND TIP_CONC IN ('A', 'P', 'O') GROUP BY COD_CONC, "
                           "TIP_CONC") },
    };
}

} // namespace

const SchemaColumn &MasterField::schemaColumn() const
{
    // The pointer is dereferenced directly, so each column named in makeMasters() must be one the
    // schema finds.
    return *Schema::column(column);
}

const MasterField *MasterTable::field(const QString &header) const
{
    // Only case is ignored: "NIT" finds nit, while " nit" with a blank does not.
    for (const MasterField &candidate : fields)
        if (candidate.header.compare(header, Qt::CaseInsensitive) == 0)
            return &candidate;
    return nullptr;
}

QStringList MasterTable::headers() const
{
    QStringList headers;
    for (const MasterField &candidate : fields)
        headers << candidate.header;
    return headers;
}

int MasterTable::widestCell() const
{
    // A master without fields gives 0.
    int widest = 0;
    for (const MasterField &candidate : fields)
        widest = qMax(widest, candidate.schemaColumn().size);
    return widest;
}

namespace MasterTables {

const QList<MasterTable> &all()
{
    // Initialised on the first call and never changed afterwards, so pointers that find() returns
    // into it stay valid until the program's statics are destroyed.
    static const QList<MasterTable> masters = makeMasters();
    return masters;
}

const MasterTable *find(const QString &name)
{
    // Unlike the header lookup, this match is case-sensitive: "gastos" is found, "Gastos" gives
    // null.
    for (const MasterTable &candidate : all())
        if (candidate.name == name)
            return &candidate;
    return nullptr;
}

QStringList names()
{
    QStringList names;
    for (const MasterTable &candidate : all())
        names << candidate.name;
    return names;
}

} // namespace MasterTables
