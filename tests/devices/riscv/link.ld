/* SPDX-License-Identifier: MIT */
/* QEMU's virt machine loads the firmware at the start of its RAM; the
 * firmware takes 64 KB of it, the stack at the top. */
MEMORY {
  RAM (rwx) : ORIGIN = 0x80000000, LENGTH = 64K
}
ENTRY(_start)
SECTIONS {
  .text : { KEEP(*(.init)) *(.text*) } > RAM
  .rodata : { *(.rodata*) *(.srodata*) . = ALIGN(4); } > RAM
  _sidata = .;
  .data : { _sdata = .; *(.data*) *(.sdata*) . = ALIGN(4); _edata = .; } > RAM
  __global_pointer$ = _sdata + 0x800;
  .bss (NOLOAD) : { _sbss = .; *(.sbss*) *(.bss*) *(COMMON) . = ALIGN(4); _ebss = .; } > RAM
  _estack = ORIGIN(RAM) + LENGTH(RAM);
}
