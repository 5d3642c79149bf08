// The database utilities: each module's tables with their header facts; check, pack (after a
// copy to .BAK), reindex; a backup of a module's files to drive A: and the restore.
#include "wenkmenu.ch"

PROCEDURE UtilityMenu(aModules)
   LOCAL aEntries := {}, nChoice := 1, nKey := 0
   IF LEN(aModules) == 0
      Refuse("No module is installed.")
      RETURN
   ENDIF
   AEVAL(aModules, {|a| AADD(aEntries, a[MOD_TITLE])})
   DO WHILE .T.
      nChoice := ChooseEntry(aEntries, MAX(nChoice, 1), TOP_ROW + 1, 24, @nKey)
      IF nChoice == 0
         EXIT
      ENDIF
      ModuleUtilities(aModules[nChoice])
   ENDDO
RETURN

PROCEDURE ModuleUtilities(aModule)
   LOCAL cFolder := cDrive + "\" + aModule[MOD_FOLDER], nChoice := 1, nKey := 0
   LOCAL aEntries := {"Tables", "Back up to drive A:", "Restore from drive A:"}
   DO WHILE .T.
      nChoice := ChooseEntry(aEntries, MAX(nChoice, 1), TOP_ROW + 3, 44, @nKey)
      DO CASE
      CASE nChoice == 0
         EXIT
      CASE nChoice == 1
         TableScreen(cFolder, aModule[MOD_TITLE])
      CASE nChoice == 2
         BackUpModule(cFolder)
      OTHERWISE
         RestoreModule(cFolder)
      ENDCASE
   ENDDO
RETURN

// Record count, last update and header sizes from the table's first 12 bytes; NIL when the
// file is too short to be a table.
FUNCTION TableHeader(cFile)
   LOCAL nHandle := FOPEN(cFile), cHeader
   IF nHandle < 0
      RETURN NIL
   ENDIF
   cHeader := FREADSTR(nHandle, 12)
   FCLOSE(nHandle)
   IF LEN(cHeader) < 12
      RETURN NIL
   ENDIF
RETURN {LittleEndian(SUBSTR(cHeader, 5, 4)), ;
        STR(1900 + ASC(SUBSTR(cHeader, 2, 1)), 4) + "-" + TwoDigits(ASC(SUBSTR(cHeader, 3, 1))) + ;
        "-" + TwoDigits(ASC(SUBSTR(cHeader, 4, 1))), ;
        LittleEndian(SUBSTR(cHeader, 9, 2)), LittleEndian(SUBSTR(cHeader, 11, 2))}

// The number that bytes of a header hold, least significant first.
FUNCTION LittleEndian(cBytes)
   LOCAL nValue := 0, i
   FOR i := LEN(cBytes) TO 1 STEP -1
      nValue := nValue * 256 + ASC(SUBSTR(cBytes, i, 1))
   NEXT
RETURN nValue

FUNCTION TwoDigits(nValue)
RETURN RIGHT("0" + LTRIM(STR(nValue)), 2)

PROCEDURE TableScreen(cFolder, cTitle)
   LOCAL aFiles, aEntries, aHeader, nChoice := 1, nKey := 0, i, cName
   DO WHILE .T.
      aFiles := DIRECTORY(cFolder + "\*.DBF")
      IF LEN(aFiles) == 0
         Refuse("The module " + cTitle + " has no tables.")
         RETURN
      ENDIF
      aEntries := {}
      FOR i := 1 TO LEN(aFiles)
         aHeader := TableHeader(cFolder + "\" + aFiles[i, 1])
         AADD(aEntries, PAD(aFiles[i, 1], 13) + ;
              IIF(aHeader == NIL, "not a table", ;
                  STR(aHeader[1], 7) + " records  " + aHeader[2]) + ;
              STR(aFiles[i, 2], 9) + " bytes")
      NEXT
      nChoice := ChooseEntry(aEntries, MIN(MAX(nChoice, 1), LEN(aEntries)), TOP_ROW, 8, @nKey)
      IF nChoice == 0
         EXIT
      ENDIF
      cName := aFiles[nChoice, 1]
      TableActions(cFolder, LEFT(cName, AT(".", cName) - 1))
   ENDDO
RETURN

PROCEDURE TableActions(cFolder, cTable)
   LOCAL nKey := 0, nChoice
   nChoice := ChooseEntry({"Check", "Pack", "Reindex"}, 1, TOP_ROW + 4, 50, @nKey)
   DO CASE
   CASE nChoice == 1
      MessageBox(CheckTable(cFolder, cTable))
   CASE nChoice == 2
      IF AskYesNo("Pack " + cTable + ", removing its deleted records? (Y/N)")
         PackTable(cFolder, cTable)
      ENDIF
   CASE nChoice == 3
      ReindexTable(cFolder, cTable)
   ENDCASE
RETURN

// The header against the file's length, then each index of the table against the table.
FUNCTION CheckTable(cFolder, cTable)
   LOCAL cFile := cFolder + "\" + cTable + ".DBF", aHeader := TableHeader(cFile)
   LOCAL nSize, nExpected, aIndexes, i, cFault := ""
   IF aHeader == NIL
      RETURN cTable + ": not a table"
   ENDIF
   nSize := DIRECTORY(cFile)[1, 2]
   nExpected := aHeader[3] + aHeader[1] * aHeader[4]
   IF nSize != nExpected .AND. nSize != nExpected + 1
      RETURN cTable + ": the header counts " + LTRIM(STR(nExpected)) + " bytes, the file has " + ;
             LTRIM(STR(nSize))
   ENDIF
   aIndexes := TableIndexes(cFolder, cTable)
   FOR i := 1 TO LEN(aIndexes)
      cFault := CheckIndex(cFolder, cTable, aIndexes[i])
      IF .NOT. EMPTY(cFault)
         RETURN cFault
      ENDIF
   NEXT
RETURN cTable + ": " + LTRIM(STR(aHeader[1])) + " records and " + LTRIM(STR(LEN(aIndexes))) + ;
       " indexes in order"

// An index holds a key for every record, in the order of its key expression.
FUNCTION CheckIndex(cFolder, cTable, cIndex)
   LOCAL nKeys := 0, cLast := NIL, cKey, lInOrder := .T., nRecords, bError, cFault := "", bKey
   bError := ERRORBLOCK({|e| BREAK(e)})
   BEGIN SEQUENCE
      DBUSEAREA(.F., NIL, cFolder + "\" + cTable, NIL, .T., .T.)
      DBSETINDEX(cFolder + "\" + cIndex)
      bKey := KeyBlock(INDEXKEY(0))
      SET DELETED OFF
      nRecords := RECCOUNT()
      DBGOTOP()
      DO WHILE .NOT. EOF()
         cKey := EVAL(bKey)
         IF cLast != NIL .AND. cKey < cLast
            lInOrder := .F.
         ENDIF
         cLast := cKey
         nKeys++
         DBSKIP(1)
      ENDDO
      DBCLOSEAREA()
      IF .NOT. lInOrder
         cFault := cIndex + ": keys out of order"
      ELSEIF nKeys != nRecords
         cFault := cIndex + ": " + LTRIM(STR(nKeys)) + " keys for " + LTRIM(STR(nRecords)) + ;
                   " records"
      ENDIF
   RECOVER
      cFault := cIndex + ": cannot be read with " + cTable
   END SEQUENCE
   ERRORBLOCK(bError)
   DBCLOSEALL()
RETURN cFault

// The indexes of the folder whose key the table can evaluate: by name first, then by fields.
FUNCTION TableIndexes(cFolder, cTable)
   LOCAL aFiles := DIRECTORY(cFolder + "\*.NTX"), aFound := {}, i, cKey
   FOR i := 1 TO LEN(aFiles)
      cKey := IndexExpression(cFolder + "\" + aFiles[i, 1])
      IF .NOT. EMPTY(cKey) .AND. KeyFitsTable(cFolder, cTable, cKey)
         AADD(aFound, aFiles[i, 1])
      ENDIF
   NEXT
RETURN aFound

// The key expression kept in an index file's header.
FUNCTION IndexExpression(cFile)
   LOCAL nHandle := FOPEN(cFile), cText
   IF nHandle < 0
      RETURN ""
   ENDIF
   FSEEK(nHandle, 22, 0)
   cText := FREADSTR(nHandle, 256)
   FCLOSE(nHandle)
RETURN IIF(AT(CHR(0), cText) > 0, LEFT(cText, AT(CHR(0), cText) - 1), cText)

// The key evaluates on the table's first record to a value an index can hold.
FUNCTION KeyFitsTable(cFolder, cTable, cKey)
   LOCAL lFits := .F., bError := ERRORBLOCK({|e| BREAK(e)})
   BEGIN SEQUENCE
      DBUSEAREA(.F., NIL, cFolder + "\" + cTable, NIL, .T., .T.)
      lFits := VALTYPE(EVAL(KeyBlock(cKey))) $ "CNDL"
   END SEQUENCE
   ERRORBLOCK(bError)
   DBCLOSEAREA()
RETURN lFits

// A block giving the key of the current record: a key that is one field name reads the field
// by its number, anything else is compiled as it stands.
FUNCTION KeyBlock(cKey)
   LOCAL nField := FIELDPOS(UPPER(ALLTRIM(cKey)))
   IF nField > 0
      RETURN &("{|| FIELDGET(" + LTRIM(STR(nField)) + ")}")
   ENDIF
RETURN &("{|| " + cKey + "}")

PROCEDURE PackTable(cFolder, cTable)
   LOCAL cFile := cFolder + "\" + cTable, aIndexes := TableIndexes(cFolder, cTable), nBefore
   __COPYFILE(cFile + ".DBF", cFile + ".BAK")
   DBUSEAREA(.F., NIL, cFile, NIL, .F., .F.)
   IF NETERR()
      Refuse("The table " + cTable + " is in use.")
      RETURN
   ENDIF
   nBefore := RECCOUNT()
   __DBPACK()
   MessageBox(cTable + ": " + LTRIM(STR(nBefore - RECCOUNT())) + " deleted records removed, " + ;
              LTRIM(STR(RECCOUNT())) + " kept.")
   DBCLOSEAREA()
   IF LEN(aIndexes) > 0
      ReindexTable(cFolder, cTable)
   ENDIF
RETURN

// Every index of the table rebuilt from its own key expression.
PROCEDURE ReindexTable(cFolder, cTable)
   LOCAL aIndexes := TableIndexes(cFolder, cTable), i, cKey
   IF LEN(aIndexes) == 0
      MessageBox(cTable + " has no index.")
      RETURN
   ENDIF
   DBUSEAREA(.F., NIL, cFolder + "\" + cTable, NIL, .F., .F.)
   FOR i := 1 TO LEN(aIndexes)
      cKey := IndexExpression(cFolder + "\" + aIndexes[i])
      DBCREATEINDEX(cFolder + "\" + aIndexes[i], cKey, KeyBlock(cKey))
   NEXT
   DBCLOSEAREA()
   MessageBox(cTable + ": " + LTRIM(STR(LEN(aIndexes))) + " indexes rebuilt.")
RETURN

// The disk prompt: .F. when the user gives up with Esc.
FUNCTION DiskInA(cWhat)
   LOCAL lReady := .F.
   DO WHILE .NOT. lReady
      MessageBox("Put the " + cWhat + " disk in drive A:, then press a key.")
      IF LASTKEY() == K_ESC
         RETURN .F.
      ENDIF
      lReady := ISDRIVE("A:")
      IF .NOT. lReady
         Refuse("Drive A: cannot be read.")
      ENDIF
   ENDDO
RETURN .T.

FUNCTION FolderBytes(cFolder)
   LOCAL nBytes := 0
   AEVAL(DIRECTORY(cFolder + "\*.*"), {|a| nBytes += a[2]})
RETURN nBytes

PROCEDURE BackUpModule(cFolder)
   LOCAL nNeeded := FolderBytes(cFolder)
   IF .NOT. DiskInA("backup")
      RETURN
   ENDIF
   IF DISKSPACE("A:") < nNeeded
      Refuse("The disk in A: has " + LTRIM(STR(DISKSPACE("A:"))) + " bytes free; " + ;
             LTRIM(STR(nNeeded)) + " are needed.")
      RETURN
   ENDIF
   CopyFiles(cFolder + "\*.*", "A:\")
   MessageBox("The module's files are backed up to drive A:.")
RETURN

PROCEDURE RestoreModule(cFolder)
   IF .NOT. DiskInA("backup")
      RETURN
   ENDIF
   IF LEN(DIRECTORY("A:\*.DBF")) == 0
      Refuse("The disk in A: holds no tables.")
      RETURN
   ENDIF
   IF AskYesNo("Replace the module's files with those of drive A:? (Y/N)")
      CopyFiles("A:\*.*", cFolder)
      MessageBox("The module's files are restored from drive A:.")
   ENDIF
RETURN

// A copy by the command interpreter (RUN: COMSPEC /C COPY), the screen kept around it.
PROCEDURE CopyFiles(cFrom, cTo)
   LOCAL cScreen := SAVESCREEN(0, 0, MAXROW(), MAXCOL())
   UNCLOCK24()
   __RUN("COPY " + cFrom + " " + cTo)
   RESTSCREEN(0, 0, MAXROW(), MAXCOL(), cScreen)
   CLOCK24(0, 72, ENHANCED())
RETURN
