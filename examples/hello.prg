// A first WENKMENU script: build/WENKMENU examples/hello.prg
// One expression, assignment or ?/?? output line per line; the functions are listed in the
// README.
SETCOLOR("W+/B")
? "Hello from WENKMENU on an emulated PC"
? "The screen has", MAXROW() + 1, "rows and", MAXCOL() + 1, "columns."
? "Press a key for 50 rows."
k := INKEY(0)
SETMODE(50)
? "Now", MAXROW() + 1, "rows. Press a key to go back to 25 with SETMODE(3)."
k := INKEY(0)
SETMODE(3)
SETCOLOR("GR+/N")
? "Back to", MAXROW() + 1, "rows. You pressed the key with code", LASTKEY()
