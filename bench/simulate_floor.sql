-- The floor of the posting simulation: the same resolution and totals per account in one
-- statement, over the amount lines imported into table A of the main database, with the rules'
-- database attached as R. A line posts where exactly one rule answers it: a rule of the item
-- for a general expense, or the item's rule for the line's expense.
.mode csv
WITH L AS (
    SELECT rowid AS N, TIPO, CAST(CONCEPTO AS INTEGER) AS C, CAST(GASTO AS INTEGER) AS G,
        CAST(REPLACE(VALOR, '.', '') AS INTEGER) AS CENTS FROM A),
S AS (
    SELECT L.N, L.CENTS, COUNT(*) AS K, MIN(I.COD_CUEN) AS CUEN, MIN(I.COD_CTRP) AS CTRP
    FROM L JOIN R.NM_ICIMP I ON I.COD_EMPR = 1 AND I.TIP_CONC = L.TIPO AND I.COD_CONC = L.C
    WHERE I.COD_GAST = L.G OR EXISTS (SELECT 1 FROM R.NM_GACON E WHERE E.COD_EMPR = 1
        AND E.COD_GAST = I.COD_GAST AND E.TIP_GAST = 'G' AND E.COD_GAST > 0)
    GROUP BY L.N),
P AS (
    SELECT CUEN AS ACC, MAX(CENTS, 0) AS D, MAX(-CENTS, 0) AS CR FROM S WHERE K = 1
    UNION ALL
    SELECT CTRP, MAX(-CENTS, 0), MAX(CENTS, 0) FROM S
    WHERE K = 1 AND TRIM(COALESCE(CTRP, '')) <> '')
SELECT ACC, SUM(D), SUM(CR) FROM P GROUP BY ACC ORDER BY ACC;
