// Constants shared by the menu program's source files.

// Key codes.
#define K_CTRL_A      1
#define K_HOME        1
#define K_PGDN        3
#define K_RIGHT       4
#define K_UP          5
#define K_END         6
#define K_BS          8
#define K_ENTER      13
#define K_PGUP       18
#define K_LEFT       19
#define K_CTRL_W     23
#define K_DOWN       24
#define K_ESC        27
#define K_F1         28
#define K_F2         -1
#define K_F3         -2

// The rows of the screen that the frame leaves to the screens.
#define TOP_ROW       2
#define KEY_ROW       (MAXROW())

// Where each module's row of the module table keeps its facts.
#define MOD_FOLDER    1
#define MOD_TITLE     2
#define MOD_CHECK     3
#define MOD_PROGRAM   4
#define MOD_DOC       5

// The configuration file, in the menu's own folder.
#define CONFIG_FILE   "WENKMENU.MEM"

#define PASSWORD_TRIES 3
#define SAMPLE_LINE   "The quick brown fox jumps over the lazy dog 0123456789"

// Adapter codes of MONTYPE for the rows and fonts they allow.
#define MONO_ADAPTER  1
#define EGA_COLOUR    4
#define EGA_MONO      5
#define VGA_MONO      7
#define VGA_COLOUR    8

// Tones.
#define REFUSAL_PITCH 440
#define REFUSAL_TICKS 3
