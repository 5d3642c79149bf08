// A calculator: type an expression such as 12 * 3.5 and Enter; Enter alone ends it.
// build/WENKMENU examples/calculator.prg
#define PROMPT_TEXT "> "

PROCEDURE Calculator
   LOCAL cLine, nResult, nCount := 0
   CLS
   @ 0, 0 SAY "Calculator: an expression and Enter; Enter alone ends"
   DO WHILE .T.
      ACCEPT PROMPT_TEXT TO cLine
      IF EMPTY(cLine)
         EXIT
      ENDIF
      nResult := Compute(cLine)
      IF nResult == NIL
         ? "Cannot compute", cLine
      ELSE
         nCount++
         ? "=", nResult
      ENDIF
   ENDDO
   ? "Computed", nCount, "results. Bye."
RETURN

// The value of the text, NIL when it is no number or cannot be evaluated.
STATIC FUNCTION Compute(cLine)
   LOCAL bBefore := ERRORBLOCK({|e| BREAK(e)}), xValue
   BEGIN SEQUENCE
      xValue := &cLine
      IF VALTYPE(xValue) != "N"
         xValue := NIL
      ENDIF
   RECOVER
      xValue := NIL
   END SEQUENCE
   IF bBefore != NIL
      ERRORBLOCK(bBefore)
   ENDIF
RETURN xValue
