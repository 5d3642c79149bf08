// A form of GETs read field by field: build/WENKMENU examples/form.prg
// Up and Down move between the fields, Enter goes on, Esc leaves; the price must be positive
// and the quantity between 1 and 99.
PROCEDURE Main
   LOCAL cName := SPACE(20), nPrice := 0, nQuantity := 1, dSince := DATE(), lTaxed := .T.
   SET CONFIRM OFF
   CLS
   @ 1, 2 SAY "New article"
   @ 3, 2 SAY "Name     " GET cName PICTURE "@!"
   @ 4, 2 SAY "Price    " GET nPrice PICTURE "9,999.99" VALID nPrice > 0
   @ 5, 2 SAY "Quantity " GET nQuantity PICTURE "99" RANGE 1, 99
   @ 6, 2 SAY "Since    " GET dSince PICTURE "99/99/99"
   @ 7, 2 SAY "Taxed    " GET lTaxed PICTURE "Y"
   READ
   IF UPDATED()
      @ 9, 2 SAY "Saved: " + TRIM(cName) + ", " + LTRIM(TRANSFORM(nPrice * nQuantity, "9,999,999.99"))
   ELSE
      @ 9, 2 SAY "Nothing changed."
   ENDIF
   @ 10, 2 SAY "since " + DTOC(dSince) + IIF(lTaxed, ", taxed", ", untaxed")
RETURN
