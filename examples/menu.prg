// A light-bar menu: Up and Down move, Enter or a prompt's first letter chooses, Esc leaves.
// build/WENKMENU examples/menu.prg
#include "box.ch"

PROCEDURE LightBar
   LOCAL nChoice := 1
   SET WRAP ON
   SET MESSAGE TO 23 CENTER
   DO WHILE .T.
      CLS
      @ 3, 8, 9, 32 BOX B_DOUBLE
      @ 4, 10 SAY "Main menu"
      @ 6, 10 PROMPT "Inventory" MESSAGE "Stock and prices"
      @ 7, 10 PROMPT "Sales    " MESSAGE "The point of sale"
      @ 8, 10 PROMPT "Quit     " MESSAGE "Leave the menu"
      MENU TO nChoice
      DO CASE
      CASE nChoice == 1
         Shown("Inventory")
      CASE nChoice == 2
         Shown("Sales")
      OTHERWISE
         EXIT
      ENDCASE
   ENDDO
   CLS
   ? "Left the menu"
RETURN

STATIC PROCEDURE Shown(cWhat)
   @ 12, 10 SAY cWhat + " chosen: press a key"
   INKEY(0)
RETURN
