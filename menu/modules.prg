// The modules of the suite as the installer leaves them, and starting one.
#include "wenkmenu.ch"

// Every module that can be started: folder, title (the installer's directory panel names),
// check file, program, documentation. The menu, update, clock and documentation archives are
// not modules to start.
FUNCTION ModuleTable()
RETURN { ;
   {"WENKINV", "Inventory"}, ;
   {"WENKPOS", "Point of Sale"}, ;
   {"WENKAR",  "Accounts Receivable"}, ;
   {"WENKAP",  "Accounts Payable"}, ;
   {"WENKBO",  "BackOrders"}, ;
   {"WENKPB",  "Price Books"}, ;
   {"WENKQUO", "Quotes"}, ;
   {"WENKEOP", "End of Period/Purge"}, ;
   {"WENKX",   "Indexing"}, ;
   {"WENKRPT", "Smart Reports"}, ;
   {"WENKPAS", "WENKPAS"}, ;
   {"WENKGL",  "General Ledger"}, ;
   {"WENKLU",  "Database LookUp"}, ;
   {"WENKMRP", "MRP"}, ;
   {"WENKPAY", "Payroll"}, ;
   {"WENKBAR", "Bar Codes"}, ;
   {"WENKMEM", "Membership"}, ;
   {"WENKORD", "Order Entry"}, ;
   {"WENKTB",  "Time & Billing"}, ;
   {"WENKLOG", "Shipping Log"} }

// The installed modules: those whose check file (the folder's program) is on the menu's drive.
FUNCTION InstalledModules()
   LOCAL aFound := {}, aRow, cFolder, i, aTable := ModuleTable()
   FOR i := 1 TO LEN(aTable)
      aRow := aTable[i]
      cFolder := cDrive + "\" + aRow[1]
      IF FILE(cFolder + "\" + aRow[1] + ".EXE")
         AADD(aFound, {aRow[1], aRow[2], cFolder + "\" + aRow[1] + ".EXE", ;
                       aRow[1] + ".EXE", cFolder + "\" + aRow[1] + ".DOC"})
      ENDIF
   NEXT
RETURN aFound

// Runs the module's program in its folder through the command interpreter (RUN: COMSPEC /C).
// Neither the clock nor the mouse's keys may reach the module; afterwards the library's start-up
// steps that the module may have undone run again.
PROCEDURE StartModule(aModule)
   LOCAL cScreen, cFolder := cDrive + "\" + aModule[MOD_FOLDER]
   IF .NOT. FILE(cFolder + "\" + aModule[MOD_PROGRAM])
      Refuse("The program " + cFolder + "\" + aModule[MOD_PROGRAM] + " is missing.")
      RETURN
   ENDIF
   cScreen := SAVESCREEN(0, 0, MAXROW(), MAXCOL())
   UNCLOCK24()
   M_SET_OFF()
   CHDIR(cFolder)
   __RUN(aModule[MOD_PROGRAM])
   CHDIR(cHome)
   ApplyConfig()
   RESTSCREEN(0, 0, MAXROW(), MAXCOL(), cScreen)
   CLOCK24(0, 72, ENHANCED())
RETURN
