// A first WENKMENU program: build/WENKMENU examples/hello.prg
// A file of plain statements is a procedure of its own; the language and its functions are in
// runtime/README.md.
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
