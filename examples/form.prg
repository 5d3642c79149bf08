// A form with GET and READ: four fields of four types, a check on the age, Esc to cancel.
// build/WENKMENU examples/form.prg
#include "inkey.ch"

PROCEDURE Form
   LOCAL cName := SPACE(20), nAge := 0, dBorn := CTOD(""), lMember := .F.
   CLS
   @ 1, 2 SAY "Member card"
   @ 3, 2 SAY "Name    " GET cName PICTURE "@!"
   @ 4, 2 SAY "Age     " GET nAge PICTURE "999" VALID nAge > 0 .AND. nAge < 150
   @ 5, 2 SAY "Born    " GET dBorn PICTURE "99/99/99"
   @ 6, 2 SAY "Member  " GET lMember PICTURE "Y" WHEN nAge >= 18
   READ
   IF LASTKEY() == K_ESC
      @ 8, 2 SAY "Cancelled"
   ELSE
      @ 8, 2 SAY "Saved: " + TRIM(cName) + ", " + LTRIM(STR(nAge)) + ", " + DTOC(dBorn) + ;
         IIF(lMember, ", a member", "")
   ENDIF
RETURN
