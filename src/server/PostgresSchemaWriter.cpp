#include "PostgresSchemaWriter.h"

#include "HistoryChain.h"
#include "PostgresDialect.h"
#include "WriteOrigin.h"

namespace {

// The dialect's, by the short names the statements below are written with.
QString textLiteral(const QString &text)
{
    return SqlDialect::textLiteral(text);
}

QString inSchema(const QString &schema, const QString &name)
{
    return PostgresDialect::inSchema(schema, name);
}

// A trigger function of ours on PostgreSQL. It resolves names in the catalog, then the tables'
// schema, then the session's temporary tables, never the caller's first: a temporary table of a
// writer's own can then stand in for none of ours. No one may call it (PUBLIC's EXECUTE is taken
// away, which CREATE TRIGGER asks for; a trigger already made fires whoever writes).
struct TriggerFunction {
    QString name;
    QString body; // BEGIN ... END, with its DECLARE
    bool asOwner = false; // SECURITY DEFINER: writes with its owner's rights
    // Settings it runs with besides the search path, as the catalog spells them ("name=value").
    QStringList settings = {};
};

QStringList functionStatements(const TriggerFunction &function, const QString &schema)
{
    const QString name = inSchema(schema, function.name);
    QString settings;
    for (const QString &setting : function.settings)
        settings += QStringLiteral(" SET %1 = %2")
                        .arg(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    return { QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql%2 "
                            "SET search_path = pg_catalog, %3, pg_temp%4 AS $fn$%5$fn$")
                 .arg(name, function.asOwner ? QStringLiteral(" SECURITY DEFINER") : QString(),
                     PostgresDialect::quotedName(schema), settings, function.body),
        QStringLiteral("REVOKE ALL ON FUNCTION %1() FROM PUBLIC").arg(name) };
}

// An SQL condition that holds when `function` is as functionStatements() makes it: its text,
// whose rights it runs with, its settings (the catalog quotes the schema as format's %I does)
// and no EXECUTE for PUBLIC.
QString functionCurrent(const TriggerFunction &function, const QString &schema)
{
    QString settings;
    for (const QString &setting : function.settings)
        settings += QStringLiteral(", ") + textLiteral(setting);
    return QStringLiteral(
        "EXISTS (SELECT 1 FROM pg_catalog.pg_proc P WHERE P.oid = "
        "pg_catalog.to_regprocedure(%1) AND P.prosrc = %2 AND P.prosecdef = %3 AND P.proconfig = "
        "ARRAY[pg_catalog.format('search_path=pg_catalog, %I, pg_temp', %4)%5] AND NOT "
        "pg_catalog.has_function_privilege('public', P.oid, 'EXECUTE'))")
        .arg(textLiteral(inSchema(schema, function.name) + QStringLiteral("()")),
            textLiteral(function.body),
            function.asOwner ? QStringLiteral("true") : QStringLiteral("false"),
            textLiteral(schema), settings);
}

// An SQL condition that holds when trigger `name` of `table` exists.
QString triggerOn(const QString &name, const QString &table, const QString &schema)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM pg_catalog.pg_trigger T WHERE T.tgname = %1 AND "
                          "T.tgrelid = pg_catalog.to_regclass(%2))")
        .arg(textLiteral(name.toLower()), textLiteral(inSchema(schema, table)));
}

// The first statement of a trigger function that may only run as a trigger of `table`: anyone
// may make a table with the same columns, but not the function's rights over ours.
QString onlyAsTriggerOf(const QString &function, const QString &table, const QString &schema)
{
    return QStringLiteral(" IF TG_RELID <> CAST(%1 AS regclass) THEN RAISE EXCEPTION USING "
                          "ERRCODE = 'triggered_action_exception', MESSAGE = %2; END IF;")
        .arg(textLiteral(inSchema(schema, table)),
            textLiteral(QStringLiteral("La función %1 solo se ejecuta como disparador de %2.")
                            .arg(function.toUpper(), table.toUpper())));
}

// PL/pgSQL keeps each statement's plan from the first calls of a session, made for the tables'
// sizes then: from an import into a company without rules, or into a history analysed while
// short, a plan that reads the whole table, which the same transaction then fills with every
// row it writes. Without sequential scans the plans are the keys' indexes whatever the sizes.
QString indexPlans()
{
    return QStringLiteral("enable_seqscan=off");
}

TriggerFunction guardFunction(const WriteGuard &guard, const QString &schema)
{
    // Under READ COMMITTED two transactions writing at once do not see each other's rows, so
    // both would pass. A transaction-scoped advisory lock on the serializing values makes the
    // second wait until the first ends; each statement of the function then reads with a fresh
    // snapshot and sees the row the first committed. SERIALIZABLE would do it too, but would
    // fail unrelated transactions and need a retry around every write.
    //
    // The company's lock comes first, then the item's; the history's comes only at the commit
    // (historySealFunctionBody()), after both. A change of the company's expense kinds takes the
    // company's lock whole before any other (companyRulesLockStatement(); a plain update of a
    // kind after the expense's row, which no writer of rules waits for), and never an item's or
    // the history's. So it waits for the writers that hold a share while none of them waits for
    // it: a writer that holds a share gets its next ones at once, even while the change waits;
    // one waiting for an item waits for a writer already past the company's lock; and the one
    // holding the history's lock at its commit waits for nothing more. No cycle of waits forms.
    const QString function = guard.name + QStringLiteral("_FN");
    QString body = QStringLiteral(" BEGIN") + onlyAsTriggerOf(function, guard.table, schema);
    if (!guard.company.isEmpty())
        body += QStringLiteral(" PERFORM %1(%2);")
                    .arg(guard.wholeCompany ? QStringLiteral("pg_advisory_xact_lock")
                                            : QStringLiteral("pg_advisory_xact_lock_shared"),
                        PostgresDialect::companyLockKey(guard.company));
    QStringList lockKey;
    for (const QString &column : guard.serializeOn)
        lockKey << QStringLiteral("NEW.") + column;
    if (!lockKey.isEmpty())
        body += QStringLiteral(" PERFORM pg_advisory_xact_lock(%1);")
                    .arg(lockKey.join(QStringLiteral(", ")));
    // The code is the refusal's SQLSTATE, which the server knows it by.
    for (const GuardRefusal &refusal : guard.refusals)
        body
            += QStringLiteral(
                " IF %1 THEN RAISE EXCEPTION USING ERRCODE = %2, MESSAGE = %3; END IF;")
                   .arg(refusal.condition, textLiteral(refusal.code), textLiteral(refusal.message));
    body += QStringLiteral(" RETURN NEW; END ");
    // With the caller's rights: it only reads, what the writer may read.
    return { function, body, false, { indexPlans() } };
}

TriggerFunction changeSignalFunction(const QString &channel)
{
    // Once per statement, not per row: notifications of one transaction with the same payload
    // reach a listener once anyway.
    return { QStringLiteral("VARDEL_MASTER_CHANGED"),
        QStringLiteral(" BEGIN PERFORM pg_notify(%1, TG_TABLE_NAME); RETURN NULL; END ")
            .arg(textLiteral(channel)),
        false };
}

// PostgreSQL: the rows of the writes of transactions not yet committed, in the order written
// (ORD_PEND), with the transaction (TRA_PEND) and the text their seal will cover after the
// number (TXT_PEND); and one row per such transaction, whose insert fires the trigger deferred
// to its commit. Both are the table owner's alone: only the functions of ours write them.
QString pendingTable(const FieldHistory &history)
{
    return history.historyTable + QStringLiteral("_PEND");
}

QString pendingTransactionTable(const FieldHistory &history)
{
    return history.historyTable + QStringLiteral("_TRAN");
}

QString sealTrigger(const FieldHistory &history)
{
    return history.historyTable + QStringLiteral("_SELLO");
}

// The trigger that made every writer take the history's lock before its first write, until its
// transaction ended: what databases made before the rows waited for the commit still have.
QString earlierTurnTrigger(const FieldHistory &history)
{
    return history.table + QStringLiteral("_BLOQUEO_HIST");
}

// The columns a pending row shares with the history row it becomes.
QString pendingColumns(const FieldHistory &history)
{
    return QStringLiteral(
        "FEC_HIST, USU_HIST, ROL_HIST, ORI_HIST, OPE_HIST, %1, CAM_HIST, VAL_ANTE, VAL_NUEV, "
        "PRO_HIST")
        .arg(history.key.join(QStringLiteral(", ")));
}

TriggerFunction historyFunction(const FieldHistory &history, const QString &body)
{
    // With its owner's rights: a role that writes rules needs no right on the history or the
    // rows kept aside, and without one cannot change them by hand.
    return { history.historyTable + QStringLiteral("_FN"), body, true, { indexPlans() } };
}

TriggerFunction historySealFunction(const FieldHistory &history, const QString &body)
{
    // The rows kept aside live only until their commit: the tables' statistics mostly say they
    // are empty while the rows removed since the last vacuum still fill their pages, which a
    // plan reading the whole table would go through at every commit. Their keys lead straight
    // to a transaction's rows.
    return { sealTrigger(history) + QStringLiteral("_FN"), body, true, { indexPlans() } };
}

// A value in the seal's text: its length and itself, a null "-", so that no two rows read alike.
// Written out rather than a function of its own, which PostgreSQL would call at a cost for each.
QString sealItem(const QString &value)
{
    return QStringLiteral("CASE WHEN %1 IS NULL THEN '-' ELSE length(%1) || ':' || %1 END")
        .arg(value);
}

} // namespace

PostgresSchemaWriter::PostgresSchemaWriter(const PostgresDialect &dialect)
    : SchemaWriter(dialect)
{ }

QStringList PostgresSchemaWriter::guardStatements(
    const WriteGuard &guard, const QString &schema) const
{
    const GuardEvent fired = guardEvent(guard);
    const TriggerFunction function = guardFunction(guard, schema);
    QStringList statements = functionStatements(function, schema);
    statements << QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2")
                      .arg(guard.name, inSchema(schema, guard.table))
               << QStringLiteral(
                      "CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW%4 EXECUTE FUNCTION %5()")
                      .arg(guard.name, fired.event, inSchema(schema, guard.table), fired.when,
                          inSchema(schema, function.name));
    return statements;
}

QString PostgresSchemaWriter::guardCurrentStatement(
    const WriteGuard &guard, const QString &schema) const
{
    return QStringLiteral("SELECT 1 WHERE %1 AND %2")
        .arg(triggerOn(guard.name, guard.table, schema),
            functionCurrent(guardFunction(guard, schema), schema));
}

QStringList PostgresSchemaWriter::dropGuardStatements(const WriteGuard &guard) const
{
    return { QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(guard.name, guard.table),
        QStringLiteral("DROP FUNCTION IF EXISTS %1_FN()").arg(guard.name) };
}

QStringList PostgresSchemaWriter::changeSignalStatements(
    const QString &table, const QString &schema) const
{
    const TriggerFunction function = changeSignalFunction(SqlDialect::changeChannel());
    QStringList statements = functionStatements(function, schema);
    statements << QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2")
                      .arg(changeSignalName(table), inSchema(schema, table))
               << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE "
                                 "ON %2 FOR EACH STATEMENT EXECUTE FUNCTION %3()")
                      .arg(changeSignalName(table), inSchema(schema, table),
                          inSchema(schema, function.name));
    return statements;
}

QString PostgresSchemaWriter::changeSignalCurrentStatement(
    const QString &table, const QString &schema) const
{
    return QStringLiteral("SELECT 1 WHERE %1 AND %2")
        .arg(triggerOn(changeSignalName(table), table, schema),
            functionCurrent(changeSignalFunction(SqlDialect::changeChannel()), schema));
}

QString PostgresSchemaWriter::historyFunctionBody(
    const FieldHistory &history, const QString &schema) const
{
    const auto array = [](const QStringList &elements) {
        return QStringLiteral("ARRAY[%1]").arg(elements.join(QStringLiteral(", ")));
    };
    QStringList names;
    for (const HistoryField &field : history.fields)
        names << QStringLiteral("'%1'").arg(field.name);
    // PL/pgSQL prepares each expression of a function again in every transaction, so the
    // operation sets whole arrays at once and one statement keeps the rows: the same few
    // expressions whichever fields a write records.
    QString byOperation;
    for (const HistoryOperation &operation : historyOperations) {
        QStringList when, before, after;
        for (const HistoryField &field : history.fields) {
            const RecordedField recorded = recordedField(operation, field);
            when << recorded.when;
            before << recorded.before;
            after << recorded.after;
        }
        const bool first = &operation == &historyOperations[0];
        byOperation += QStringLiteral(" %1 TG_OP = '%2' THEN v_ope := '%3';")
                           .arg(first ? QStringLiteral("IF") : QStringLiteral("ELSIF"),
                               QLatin1String(operation.event), QLatin1String(operation.code));
        for (const QString &column : history.key)
            byOperation += QStringLiteral(" v_%1 := %2.%3;")
                               .arg(column.toLower(), QLatin1String(operation.row), column);
        byOperation += QStringLiteral(" a_reg := %1;").arg(array(when));
        if (QLatin1String(operation.code) != "A")
            byOperation += QStringLiteral(" a_ante := %1;").arg(array(before));
        if (QLatin1String(operation.code) != "E")
            byOperation += QStringLiteral(" a_nuev := %1;").arg(array(after));
    }
    QStringList keyDeclarations;
    QStringList keyVariables;
    // The seal's text after the sequence number, the part every row of the write shares first.
    QStringList common = { sealItem(m_dialect.historyTimeText(QStringLiteral("v_fec"))),
        sealItem(QStringLiteral("v_usu")), sealItem(QStringLiteral("v_ope")) };
    for (const QString &column : history.key) {
        FieldType type = FieldType::String;
        for (const HistoryField &field : history.fields)
            if (field.name == column)
                type = field.type;
        const QString variable = QStringLiteral("v_") + column.toLower();
        keyDeclarations << QStringLiteral("%1 %2;").arg(variable,
            type == FieldType::String ? QStringLiteral("text") : m_dialect.columnType(type, 0));
        keyVariables << variable;
        common << sealItem(QStringLiteral("CAST(%1 AS TEXT)").arg(variable));
    }
    // A row without a role, an origin or a proposal (written before the history recorded them,
    // or by a write that applied none) has nothing in its seal for it, so that its seal stays
    // what it was. The origin and the proposal are marked, so that a row with one reads like no
    // row with a role or with the other.
    const QString role
        = QStringLiteral("CASE WHEN v_rol IS NULL THEN '' ELSE %1 END || CASE WHEN "
                         "v_ori IS NULL THEN '' ELSE '%2' || %3 END || CASE WHEN v_pro IS NULL "
                         "THEN '' ELSE '%4' || %5 END")
              .arg(sealItem(QStringLiteral("v_rol")), HistoryChain::originMark.toString(),
                  sealItem(QStringLiteral("v_ori")), HistoryChain::proposalMark.toString(),
                  sealItem(QStringLiteral("CAST(v_pro AS TEXT)")));
    const QString sealed = QStringList { QStringLiteral("v_comun"), sealItem(QStringLiteral("cam")),
        sealItem(QStringLiteral("ante")), sealItem(QStringLiteral("nuev")),
        QStringLiteral("v_rol_sello") }
                               .join(QStringLiteral(" || "));
    const QString function = historyFunction(history, {}).name;
    // The rows wait, unnumbered, for the commit (historySealFunctionBody()), with the text their
    // seals will cover but for the number: what takes time is done here, outside the history's
    // lock. The first of the transaction's writes puts the transaction down, which fires the
    // sealing at its commit.
    return QStringLiteral(
        " DECLARE v_tra bigint := txid_current(); v_fec timestamp(3) := %1; v_usu text := %2; "
        "v_rol text := %3; v_ori text := %15; v_pro integer := CAST(NULLIF(current_setting('%16', "
        "true), '') AS integer); v_ope text; %4 a_cam text[] := %5; a_reg boolean[]; "
        "a_ante text[]; a_nuev text[]; v_comun text; v_rol_sello text; BEGIN%6%7 END IF; v_comun "
        ":= %8; v_rol_sello := %9; INSERT INTO %10 (TRA_PEND, %11, TXT_PEND) SELECT v_tra, v_fec, "
        "v_usu, v_rol, v_ori, v_ope, %12, cam, ante, nuev, v_pro, %13 FROM unnest(a_reg, a_cam, "
        "a_ante, a_nuev) WITH ORDINALITY AS f(reg, cam, ante, nuev, n) WHERE reg ORDER BY n; IF "
        "FOUND THEN INSERT INTO %14 (TRA_TRAN) VALUES (v_tra) ON CONFLICT DO NOTHING; END IF; "
        "RETURN NULL; END ")
        .arg(historyNow(), historyWriter(), historyRole(), keyDeclarations.join(u' '), array(names),
            onlyAsTriggerOf(function, history.table, schema), byOperation,
            common.join(QStringLiteral(" || ")), role)
        .arg(pendingTable(history), pendingColumns(history),
            keyVariables.join(QStringLiteral(", ")), sealed, pendingTransactionTable(history),
            historyOrigin(), QLatin1String(PostgresDialect::historyProposalSetting));
}

QString PostgresSchemaWriter::historySealFunctionBody(
    const FieldHistory &history, const QString &schema) const
{
    const QString sealed = sealItem(QStringLiteral("v_prev")) + QStringLiteral(" || ")
        + sealItem(QStringLiteral("CAST(v_sec + v_n AS TEXT)")) + QStringLiteral(" || r.TXT_PEND");
    const QString function = historySealFunction(history, {}).name;
    // Fired at the commit, once per transaction that wrote rows (a later firing, after SET
    // CONSTRAINTS made it run earlier, finds its transaction gone and returns). Under the lock
    // each statement reads with a fresh snapshot, so the last row it finds is the last one
    // committed: the numbers follow the commits without a gap. The seals are joined to their
    // rows rather than picked from the array by position, which an SQL statement would do by
    // walking the array from its start for each row.
    //
    // The last row is found by a statement planned at each firing (EXECUTE), not once per
    // session: planned while the history was empty and just analysed, the kept plan reads the
    // whole history and sorts it at every commit after it has grown; a fresh one reads the key's
    // last entry. The transaction's own rows stay with their kept plans: they are all read anyway.
    return QStringLiteral(
        " DECLARE v_tra bigint := txid_current(); v_sec integer; v_prev text; v_n integer := 0; "
        "a_has text[] := ARRAY[]::text[]; r record; BEGIN%1 DELETE FROM %2 WHERE TRA_TRAN = v_tra; "
        "IF NOT FOUND THEN RETURN NULL; END IF; PERFORM pg_advisory_xact_lock(%3); EXECUTE "
        "'SELECT SEC_HIST, HAS_HIST FROM %4 ORDER BY SEC_HIST DESC LIMIT 1' INTO v_sec, v_prev; "
        "v_sec := COALESCE(v_sec, 0); FOR r IN SELECT TXT_PEND FROM %5 WHERE TRA_PEND = v_tra "
        "ORDER BY ORD_PEND LOOP v_n := v_n + 1; v_prev := encode(sha256(convert_to(%6, 'UTF8')), "
        "'hex'); a_has[v_n] := v_prev; END LOOP; WITH P AS (DELETE FROM %5 WHERE TRA_PEND = v_tra "
        "RETURNING *), N AS (SELECT *, row_number() OVER (ORDER BY ORD_PEND) AS n FROM P) INSERT "
        "INTO %4 (SEC_HIST, %7, HAS_HIST) SELECT v_sec + N.n, %8, H.has FROM N JOIN unnest(a_has) "
        "WITH ORDINALITY AS H(has, n) ON H.n = N.n; RETURN NULL; END ")
        .arg(onlyAsTriggerOf(function, pendingTransactionTable(history), schema),
            pendingTransactionTable(history), QLatin1String(PostgresDialect::historyLockKey),
            history.historyTable, pendingTable(history), sealed, pendingColumns(history),
            QStringLiteral("N.")
                + pendingColumns(history).split(QStringLiteral(", ")).join(QStringLiteral(", N.")));
}

QString PostgresSchemaWriter::historyFunctionCurrentStatement(
    const FieldHistory &history, const QString &schema) const
{
    // A database made with earlier functions keeps its triggers, so the functions are compared
    // as well as the triggers' presence; the sealing must fire at the commit, and no writer may
    // still take the history's lock at its first write.
    const QString transactions = pendingTransactionTable(history);
    return QStringLiteral(
        "SELECT 1 WHERE %1 AND %2 AND EXISTS (SELECT 1 FROM pg_catalog.pg_trigger T WHERE "
        "T.tgname = %3 AND T.tgrelid = pg_catalog.to_regclass(%4) AND T.tgdeferrable AND "
        "T.tginitdeferred) AND pg_catalog.to_regclass(%5) IS NOT NULL AND NOT %6")
        .arg(
            functionCurrent(historyFunction(history, historyFunctionBody(history, schema)), schema),
            functionCurrent(
                historySealFunction(history, historySealFunctionBody(history, schema)), schema),
            textLiteral(sealTrigger(history).toLower()),
            textLiteral(inSchema(schema, transactions)),
            textLiteral(inSchema(schema, pendingTable(history))),
            triggerOn(earlierTurnTrigger(history), history.table, schema));
}

QStringList PostgresSchemaWriter::historyStatements(
    const FieldHistory &history, const QString &schema) const
{
    const QString table = history.table;
    const QStringList triggers = historyTriggerNames(history);
    QStringList statements;
    QStringList keyColumns;
    for (const QString &column : history.key) {
        FieldType type = FieldType::String;
        for (const HistoryField &field : history.fields)
            if (field.name == column)
                type = field.type;
        keyColumns << QStringLiteral("%1 %2 NOT NULL")
                          .arg(column,
                              type == FieldType::String ? QStringLiteral("TEXT")
                                                        : m_dialect.columnType(type, 0));
    }
    const QString pending = inSchema(schema, pendingTable(history));
    const QString transactions = inSchema(schema, pendingTransactionTable(history));
    // Row level security without a policy: should an administrator grant rights on every
    // table, a role still could not put rows of its own there for the sealing to take in.
    // Unlogged: a row lives no longer than the transaction that wrote it, and a crash
    // that empties the tables ends those transactions too; no write-ahead log is spent on
    // them.
    statements << QStringLiteral(
        "CREATE UNLOGGED TABLE IF NOT EXISTS %1 (ORD_PEND BIGINT GENERATED ALWAYS AS "
        "IDENTITY, TRA_PEND BIGINT NOT NULL, FEC_HIST TIMESTAMP(3) NOT NULL, USU_HIST TEXT NOT "
        "NULL, ROL_HIST TEXT NOT NULL, ORI_HIST TEXT, OPE_HIST TEXT NOT NULL, %2, CAM_HIST TEXT "
        "NOT NULL, VAL_ANTE TEXT, VAL_NUEV TEXT, TXT_PEND TEXT NOT NULL, PRO_HIST INTEGER, "
        "PRIMARY KEY (TRA_PEND, ORD_PEND))")
                      .arg(pending, keyColumns.join(QStringLiteral(", ")))
               // Made before the history recorded origins, or proposals: their rows live no
               // longer than the transaction, so the columns are added empty.
               << QStringLiteral("ALTER TABLE %1 ADD COLUMN IF NOT EXISTS ORI_HIST TEXT")
                      .arg(pending)
               << QStringLiteral("ALTER TABLE %1 ADD COLUMN IF NOT EXISTS PRO_HIST INTEGER")
                      .arg(pending)
               << QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(pending)
               << QStringLiteral("CREATE UNLOGGED TABLE IF NOT EXISTS %1 (TRA_TRAN BIGINT NOT "
                                 "NULL PRIMARY KEY)")
                      .arg(transactions)
               << QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(transactions);
    const TriggerFunction rows = historyFunction(history, historyFunctionBody(history, schema));
    const TriggerFunction seal
        = historySealFunction(history, historySealFunctionBody(history, schema));
    statements << functionStatements(rows, schema) << functionStatements(seal, schema);
    statements << QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2")
                      .arg(earlierTurnTrigger(history), inSchema(schema, table))
               << QStringLiteral("DROP FUNCTION IF EXISTS %1()")
                      .arg(inSchema(schema, earlierTurnTrigger(history) + QStringLiteral("_FN")));
    for (const QString &trigger : triggers)
        statements << QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2")
                          .arg(trigger, inSchema(schema, table));
    for (int i = 0; i < 3; ++i)
        statements << QStringLiteral(
            "CREATE TRIGGER %1 AFTER %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %4()")
                          .arg(triggers.at(i), QLatin1String(historyOperations[i].event),
                              inSchema(schema, table), inSchema(schema, rows.name));
    statements
        << QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(sealTrigger(history), transactions)
        << QStringLiteral("CREATE CONSTRAINT TRIGGER %1 AFTER INSERT ON %2 DEFERRABLE "
                          "INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION %3()")
               .arg(sealTrigger(history), transactions, inSchema(schema, seal.name));
    return statements << unsealedIndexStatement(history);
}

QString PostgresSchemaWriter::differ(const QString &a, const QString &b) const
{
    return a + QStringLiteral(" IS DISTINCT FROM ") + b;
}

QString PostgresSchemaWriter::historyNow() const
{
    return QStringLiteral("localtimestamp(3)");
}

QString PostgresSchemaWriter::historyWriter() const
{
    // The module's user code handed over for the transaction, else the role. The session may
    // claim any user code; the role beside it (historyRole()) is the one it logged in as.
    return QStringLiteral("left(COALESCE(NULLIF(current_setting('%1', true), ''), "
                          "CAST(session_user AS TEXT)), 64)")
        .arg(QLatin1String(PostgresDialect::historyUserSetting));
}

QString PostgresSchemaWriter::historyRole() const
{
    // The role the session logged in as, which no statement of the session can change (a SET
    // ROLE changes the current user only).
    return QStringLiteral("CAST(session_user AS TEXT)");
}

QString PostgresSchemaWriter::historyOrigin() const
{
    return QStringLiteral("left(COALESCE(NULLIF(current_setting('%1', true), ''), '%2'), %3)")
        .arg(QLatin1String(PostgresDialect::historyOriginSetting), WriteOrigin::other,
            QString::number(HistoryChain::originSize));
}

namespace {

// The history's key columns, qualified by `alias` when one is given.
QString keyList(const FieldHistory &history, const QString &alias = {})
{
    QStringList columns;
    for (const QString &column : history.key)
        columns << (alias.isEmpty() ? column : alias + u'.' + column);
    return columns.join(QStringLiteral(", "));
}

FieldType keyType(const FieldHistory &history, const QString &column)
{
    for (const HistoryField &field : history.fields)
        if (field.name == column)
            return field.type;
    return FieldType::String;
}

// The baseline's rows numbered, kept for the transaction, and the function writing them.
QString baselineTable(const FieldHistory &history)
{
    return QStringLiteral("pg_temp.") + history.historyTable.toLower() + QStringLiteral("_base");
}

QString baselineFunction(const FieldHistory &history)
{
    return QStringLiteral("pg_temp.") + history.historyTable.toLower() + QStringLiteral("_base_fn");
}

} // namespace

QStringList PostgresSchemaWriter::historyBaselineFunctionStatements(
    const FieldHistory &history, const QString &schema) const
{
    const QString table = baselineTable(history);
    QStringList keyColumns, items;
    for (const QString &column : history.key) {
        const FieldType type = keyType(history, column);
        keyColumns << QStringLiteral("%1 %2").arg(column,
            type == FieldType::String ? QStringLiteral("text") : m_dialect.columnType(type, 0));
        items << sealItem(m_dialect.historyValueText(QStringLiteral("T.") + column, type));
    }
    // The same rows as historyBaselineStatement() writes, numbered alike.
    QStringList perField;
    for (qsizetype i = 0; i < history.fields.size(); ++i) {
        const HistoryField &field = history.fields.at(i);
        perField << QStringLiteral("SELECT %1, %2 AS ORD_HIST, '%3' AS CAM_HIST, %4 AS VAL_HIST "
                                   "FROM %5 WHERE %3 IS NOT NULL")
                        .arg(keyList(history), QString::number(i + 1), field.name,
                            m_dialect.historyValueText(field.name, field.type),
                            inSchema(schema, history.table));
    }
    // As at a commit (historySealFunctionBody()): the rows' texts in one pass, their seals in
    // order, then the rows in one statement with their seals joined by number. The role and the
    // origin are sealed as the triggers seal them.
    const QString roleAndOrigin
        = QStringLiteral("CASE WHEN v_rol IS NULL THEN '' ELSE %1 END || CASE WHEN v_ori IS NULL "
                         "THEN '' ELSE '%2' || %3 END")
              .arg(sealItem(QStringLiteral("v_rol")), HistoryChain::originMark.toString(),
                  sealItem(QStringLiteral("v_ori")));
    const QString body = QStringLiteral(
        " DECLARE v_prev text; v_n integer := 0; a_has text[] := ARRAY[]::text[]; fila record; "
        "v_fec timestamp(3) := %1; v_usu text := %2; v_rol text := %3; v_ori text := %4; "
        "v_comun text; v_final text; BEGIN SELECT HAS_HIST INTO v_prev FROM %5 ORDER BY SEC_HIST "
        "DESC LIMIT 1; v_comun := %6; v_final := %7; FOR fila IN SELECT v_comun || %8 || %9 || "
        "'-' || %10 || v_final AS txt FROM %11 T WHERE T.N > p_desde AND T.N <= p_hasta ORDER BY "
        "T.N LOOP v_n := v_n + 1; v_prev := encode(sha256(convert_to(%12 || %13 || fila.txt, "
        "'UTF8')), 'hex'); a_has[v_n] := v_prev; END LOOP; INSERT INTO %5 (%14, ROL_HIST, "
        "HAS_HIST) SELECT p_base + T.N, v_fec, v_usu, v_ori, 'L', %15, T.CAM_HIST, NULL, "
        "T.VAL_HIST, v_rol, H.has FROM %11 T JOIN unnest(a_has) WITH ORDINALITY AS H(has, n) ON "
        "H.n = T.N - p_desde WHERE T.N > p_desde AND T.N <= p_hasta; RETURN v_n; END ")
                             .arg(historyNow(), historyWriter(), historyRole(), historyOrigin(),
                                 inSchema(schema, history.historyTable),
                                 QStringList {
                                     sealItem(m_dialect.historyTimeText(QStringLiteral("v_fec"))),
                                     sealItem(QStringLiteral("v_usu")),
                                     sealItem(QStringLiteral("'L'")) }
                                     .join(QStringLiteral(" || ")),
                                 roleAndOrigin, items.join(QStringLiteral(" || ")),
                                 sealItem(QStringLiteral("T.CAM_HIST")))
                             .arg(sealItem(QStringLiteral("T.VAL_HIST")), table,
                                 sealItem(QStringLiteral("v_prev")),
                                 sealItem(QStringLiteral("CAST(p_base + p_desde + v_n AS TEXT)")),
                                 historyColumns(history), keyList(history, QStringLiteral("T")));
    return {
        QStringLiteral("CREATE TEMPORARY TABLE %1 (N integer PRIMARY KEY, %2, CAM_HIST text NOT "
                       "NULL, VAL_HIST text) ON COMMIT DROP")
            .arg(table, keyColumns.join(QStringLiteral(", "))),
        QStringLiteral("INSERT INTO %1 SELECT ROW_NUMBER() OVER (ORDER BY %2, ORD_HIST), %2, "
                       "CAM_HIST, VAL_HIST FROM (%3) AS B")
            .arg(table, keyList(history), perField.join(QStringLiteral(" UNION ALL "))),
        QStringLiteral("CREATE FUNCTION %1(p_base integer, p_desde integer, p_hasta integer) "
                       "RETURNS integer LANGUAGE plpgsql AS $$%2$$")
            .arg(baselineFunction(history), body),
    };
}

QString PostgresSchemaWriter::historyBaselineRowCountStatement(const FieldHistory &history) const
{
    return QStringLiteral("SELECT COUNT(*) FROM %1").arg(baselineTable(history));
}

QString PostgresSchemaWriter::historyBaselineBatchStatement(const FieldHistory &history) const
{
    return QStringLiteral("SELECT %1(:BASE, :DESDE, :HASTA)").arg(baselineFunction(history));
}

QStringList PostgresSchemaWriter::historyBaselineEndStatements(const FieldHistory &history) const
{
    return { QStringLiteral("DROP FUNCTION %1(integer, integer, integer)")
                 .arg(baselineFunction(history)),
        QStringLiteral("DROP TABLE %1").arg(baselineTable(history)) };
}

QString PostgresSchemaWriter::historySealBatchStatement(const FieldHistory &history) const
{
    return QStringLiteral(
        "UPDATE %1 SET HAS_HIST = convert_from(substring(CAST(:SELLOS AS bytea) FROM (SEC_HIST - "
        ":DESDE - 1) * %2 + 1 FOR %2), 'UTF8') WHERE SEC_HIST > :DESDE AND SEC_HIST <= :HASTA")
        .arg(history.historyTable, QString::number(sealWidth));
}
