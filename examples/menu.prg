// A light-bar menu: build/WENKMENU examples/menu.prg
// The arrows move the bar (round the ends), Enter or a first letter chooses, Esc leaves.
PROCEDURE Main
   LOCAL nChoice := 1
   SET WRAP ON
   SET MESSAGE TO 23 CENTER
   DO WHILE .T.
      CLS
      @ 2, 30 SAY "Main menu"
      @ 5, 30 PROMPT " Inventory " MESSAGE "Stock, prices and suppliers"
      @ 6, 30 PROMPT " Sales     " MESSAGE "The till and the day's takings"
      @ 7, 30 PROMPT " Reports   " MESSAGE "Lists to print"
      @ 8, 30 PROMPT " Quit      " MESSAGE "Back to DOS"
      MENU TO nChoice
      IF nChoice == 0 .OR. nChoice == 4
         EXIT
      ENDIF
      ALERT("You chose " + {"Inventory", "Sales", "Reports"}[nChoice] + ".")
   ENDDO
   CLS
   ? "Goodbye."
RETURN
