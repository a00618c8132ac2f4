-- The floor of the rule-set check: the same findings of company 1, with their names, as plain
-- statements of the sqlite3 program, printed as CSV.
.mode csv
-- The first code of a rule missing from its master, in the order the screen asks for them; a
-- rule without counter-account is told by its own finding.
SELECT * FROM (SELECT 'error', 'maestro', R.TIP_CONC, R.COD_CONC, COALESCE(C.NOM_CONC, B.NOM_PROV),
    R.COD_GAST, G.NOM_GAST, R.COD_CUEN, R.COD_CTRP,
    CASE WHEN G.COD_GAST IS NULL THEN 'Gasto No Existe en Maestro de Gastos'
         WHEN A.COD_CUEN IS NULL THEN 'Cuenta Contable No Existe en Maestro de Cuentas Contables'
         WHEN TRIM(COALESCE(R.COD_CTRP, '')) <> '' AND T.COD_CUEN IS NULL
             THEN 'Cuenta Contrapartida No Existe en Maestro de Cuentas Contables'
         WHEN R.TIP_CONC = 'C' AND C.COD_CONC IS NULL THEN 'Concepto No Existe en Maestro de Conceptos'
         WHEN R.TIP_CONC = 'A' AND B.COD_PROV IS NULL THEN 'Parafiscal No Existe en Maestro de Beneficiarios'
         WHEN R.TIP_CONC = 'P' AND B.COD_PROV IS NULL THEN 'Provisión No Existe en Maestro de Beneficiarios'
    END AS MESSAGE
  FROM NM_ICIMP R
  LEFT JOIN NM_GACON G ON G.COD_EMPR = R.COD_EMPR AND G.COD_GAST = R.COD_GAST AND G.COD_GAST > 0
  LEFT JOIN NM_CTACO A ON A.COD_EMPR = R.COD_EMPR AND A.COD_CUEN = R.COD_CUEN
  LEFT JOIN NM_CTACO T ON T.COD_EMPR = R.COD_EMPR AND T.COD_CUEN = R.COD_CTRP
  LEFT JOIN NM_CONCE C ON R.TIP_CONC = 'C' AND C.COD_EMPR = R.COD_EMPR AND C.COD_CONC = R.COD_CONC
    AND C.COD_CONC > 0
  LEFT JOIN NM_BEPRO B ON R.TIP_CONC <> 'C' AND B.COD_EMPR = R.COD_EMPR AND B.COD_PROV = R.COD_CONC
    AND B.IND_PROV = R.TIP_CONC AND B.COD_PROV > 0
  WHERE R.COD_EMPR = 1) WHERE MESSAGE IS NOT NULL;

-- The other findings about stored rules: code, the rules, and the message.
CREATE TEMP VIEW NAMED_RULES AS
  SELECT R.*, COALESCE(C.NOM_CONC, B.NOM_PROV) AS ITEM_NAME, G.NOM_GAST, G.TIP_GAST
  FROM NM_ICIMP R
  LEFT JOIN NM_CONCE C ON R.TIP_CONC = 'C' AND C.COD_EMPR = R.COD_EMPR AND C.COD_CONC = R.COD_CONC
  LEFT JOIN NM_BEPRO B ON R.TIP_CONC <> 'C' AND B.COD_EMPR = R.COD_EMPR AND B.COD_PROV = R.COD_CONC
    AND B.IND_PROV = R.TIP_CONC
  LEFT JOIN NM_GACON G ON G.COD_EMPR = R.COD_EMPR AND G.COD_GAST = R.COD_GAST
  WHERE R.COD_EMPR = 1;
-- The accounts a longer account of the chart begins with: each account's shorter beginnings,
-- looked up by key.
CREATE TEMP TABLE GROUP_ACCOUNTS AS
  WITH RECURSIVE L(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM L WHERE N < 15)
  SELECT DISTINCT P.COD_CUEN FROM NM_CTACO D, L, NM_CTACO P
  WHERE D.COD_EMPR = 1 AND L.N < LENGTH(D.COD_CUEN) AND P.COD_EMPR = 1
    AND P.COD_CUEN = SUBSTR(D.COD_CUEN, 1, L.N);
SELECT 'error', 'contrapartida-vacia', TIP_CONC, COD_CONC, ITEM_NAME, COD_GAST, NOM_GAST, COD_CUEN,
    COD_CTRP, 'La regla no tiene cuenta contrapartida.'
  FROM NAMED_RULES WHERE TRIM(COALESCE(COD_CTRP, '')) = '';
SELECT 'error', 'general-y-otros', R.TIP_CONC, R.COD_CONC, R.ITEM_NAME, R.COD_GAST, R.NOM_GAST,
    R.COD_CUEN, R.COD_CTRP, 'Gasto general junto a otras reglas.'
  FROM NAMED_RULES R WHERE R.TIP_GAST = 'G' AND EXISTS (SELECT 1 FROM NM_ICIMP O
    WHERE O.COD_EMPR = R.COD_EMPR AND O.COD_CONC = R.COD_CONC AND O.TIP_CONC = R.TIP_CONC
      AND O.COD_GAST <> R.COD_GAST);
SELECT 'warning', 'cuenta-de-grupo', TIP_CONC, COD_CONC, ITEM_NAME, COD_GAST, NOM_GAST, COD_CUEN,
    COD_CTRP, 'La cuenta contable ' || COD_CUEN || ' es una cuenta de grupo.'
  FROM NAMED_RULES WHERE COD_CUEN IN GROUP_ACCOUNTS;
SELECT 'warning', 'cuenta-de-grupo', TIP_CONC, COD_CONC, ITEM_NAME, COD_GAST, NOM_GAST, COD_CUEN,
    COD_CTRP, 'La cuenta contrapartida ' || COD_CTRP || ' es una cuenta de grupo.'
  FROM NAMED_RULES WHERE COD_CTRP IN GROUP_ACCOUNTS;
SELECT 'warning', 'misma-cuenta', TIP_CONC, COD_CONC, ITEM_NAME, COD_GAST, NOM_GAST, COD_CUEN,
    COD_CTRP, 'La cuenta contable y la contrapartida son la misma.'
  FROM NAMED_RULES WHERE TRIM(COALESCE(COD_CTRP, '')) <> '' AND COD_CUEN = COD_CTRP;

-- Items of the masters without any rule.
SELECT 'coverage', 'sin-regla', 'C', M.COD_CONC, M.NOM_CONC, NULL, NULL, NULL, NULL,
    'No hay ninguna regla del concepto.'
  FROM NM_CONCE M WHERE M.COD_EMPR = 1 AND M.COD_CONC > 0 AND NOT EXISTS (SELECT 1 FROM NM_ICIMP R
    WHERE R.COD_EMPR = 1 AND R.COD_CONC = M.COD_CONC AND R.TIP_CONC = 'C');
SELECT 'coverage', 'sin-regla', M.IND_PROV, M.COD_PROV, M.NOM_PROV, NULL, NULL, NULL, NULL,
    'No hay ninguna regla.'
  FROM NM_BEPRO M WHERE M.COD_EMPR = 1 AND M.COD_PROV > 0 AND M.IND_PROV IN ('A', 'P', 'O')
    AND NOT EXISTS (SELECT 1 FROM NM_ICIMP R WHERE R.COD_EMPR = 1 AND R.COD_CONC = M.COD_PROV
      AND R.TIP_CONC = M.IND_PROV);

-- Items of particular rules without a rule for one of the particular expenses.
SELECT 'coverage', 'gasto-sin-regla', I.TIP_CONC, I.COD_CONC, COALESCE(C.NOM_CONC, B.NOM_PROV),
    E.COD_GAST, E.NOM_GAST, NULL, NULL, 'No hay regla para el gasto particular ' || E.COD_GAST || '.'
  FROM (SELECT T.TIP_CONC, T.COD_CONC FROM (SELECT DISTINCT R.TIP_CONC, R.COD_CONC
        FROM NM_ICIMP R, NM_GACON G WHERE R.COD_EMPR = 1 AND G.COD_EMPR = 1
          AND G.COD_GAST = R.COD_GAST AND G.TIP_GAST = 'P') T
      WHERE NOT EXISTS (SELECT 1 FROM NM_ICIMP X, NM_GACON Y WHERE X.COD_EMPR = 1
          AND X.COD_CONC = T.COD_CONC AND X.TIP_CONC = T.TIP_CONC AND Y.COD_EMPR = 1
          AND Y.COD_GAST = X.COD_GAST AND Y.TIP_GAST = 'G')) I
  JOIN NM_GACON E ON E.COD_EMPR = 1 AND E.TIP_GAST = 'P' AND E.COD_GAST > 0
  LEFT JOIN NM_CONCE C ON I.TIP_CONC = 'C' AND C.COD_EMPR = 1 AND C.COD_CONC = I.COD_CONC
  LEFT JOIN NM_BEPRO B ON I.TIP_CONC <> 'C' AND B.COD_EMPR = 1 AND B.COD_PROV = I.COD_CONC
    AND B.IND_PROV = I.TIP_CONC
  WHERE NOT EXISTS (SELECT 1 FROM NM_ICIMP R WHERE R.COD_EMPR = 1 AND R.COD_CONC = I.COD_CONC
    AND R.TIP_CONC = I.TIP_CONC AND R.COD_GAST = E.COD_GAST);
