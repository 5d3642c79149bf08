; A sample module of the WENK suite as a real DOS program (.COM, nasm -f bin): it draws a box
; naming its module through the video BIOS, lists the files of the current folder through DOS
; find first/next, writes a line to a log file of its own, waits for a key through the keyboard
; BIOS and ends with exit code 0. The module's name is the 8 bytes at `module_name`, blank
; padded, which tools/sample_disks.cpp fills in for each module; the log file is that name
; with .LOG.
        org 100h

box_row     equ 4
box_column  equ 20
box_width   equ 40
list_row    equ 8
attribute   equ 1Fh                 ; white on blue

start:
        mov dh, box_row
        mov al, 0C9h                ; top: corner, line, corner
        mov bl, 0CDh
        mov ah, 0BBh
        call draw_edge
        inc dh
        call draw_middle
        inc dh
        mov al, 0C8h                ; bottom
        mov bl, 0CDh
        mov ah, 0BCh
        call draw_edge
        call list_folder
        call write_log
        xor ah, ah                  ; wait for a key
        int 16h
        mov ax, 4C00h
        int 21h

; DH = row; AL left corner, BL the line, AH right corner.
draw_edge:
        push ax
        mov dl, box_column
        call put_at
        mov al, bl
        mov cx, box_width - 2
.line:  call put
        loop .line
        pop ax
        mov al, ah
        jmp put

; DH = row: the side lines with the module's name between.
draw_middle:
        mov dl, box_column
        mov al, 0BAh
        call put_at
        mov si, title
        mov cx, title_length
.title: lodsb
        call put
        loop .title
        mov al, ' '
        mov cx, box_width - 2 - title_length
.pad:   call put
        loop .pad
        mov al, 0BAh
        jmp put

; A character at row DH, column DL.
put_at:
        push ax
        mov ah, 02h
        xor bh, bh
        int 10h
        pop ax
; A character with the box's attribute at the cursor, which moves on.
put:
        push ax
        push bx
        push cx
        push dx
        mov ah, 09h
        xor bh, bh
        mov bl, attribute
        mov cx, 1
        int 10h
        mov ah, 03h                 ; the cursor one column on
        int 10h
        inc dl
        mov ah, 02h
        int 10h
        pop dx
        pop cx
        pop bx
        pop ax
        ret

list_folder:
        mov ah, 02h                 ; the cursor below the box
        xor bh, bh
        mov dx, list_row << 8
        int 10h
        mov dx, transfer_area
        mov ah, 1Ah
        int 21h
        mov dx, every_file
        xor cx, cx
        mov ah, 4Eh
        int 21h
.next:  jc .done
        mov si, transfer_area + 1Eh ; the found name
.name:  lodsb
        test al, al
        jz .end_of_name
        mov dl, al
        mov ah, 02h
        int 21h
        jmp .name
.end_of_name:
        mov dx, new_line
        mov ah, 09h
        int 21h
        mov ah, 4Fh
        int 21h
        jmp .next
.done:  ret

write_log:
        mov si, module_name         ; NAME.LOG from the blank-padded name
        mov di, log_name
        mov cx, 8
.copy:  lodsb
        cmp al, ' '
        je .extension
        stosb
        loop .copy
.extension:
        mov si, log_extension
        mov cx, log_extension_length
        rep movsb
        mov dx, log_name
        xor cx, cx
        mov ah, 3Ch
        int 21h
        jc .done
        mov bx, ax
        mov dx, log_line
        mov cx, log_line_length
        mov ah, 40h
        int 21h
        mov ah, 3Eh
        int 21h
.done:  ret

title:        db ' WENK module '
module_name:  db 'MODULE  '
              db ' '
title_length  equ $ - title
log_extension: db '.LOG', 0
log_extension_length equ $ - log_extension
log_line:     db 'The module ran.', 13, 10
log_line_length equ $ - log_line
every_file:   db '*.*', 0
new_line:     db 13, 10, '$'
log_name:     times 13 db 0
transfer_area: times 43 db 0
