# A target profile of the generation harness: the coders' names, the palette and the capabilities.
colorset=RGB
bmpcolorset=RGB_16
fontformat=HH
bmpformat=
palette=0x000000,0xFFFFFF,0xFF0000
fonts=Arial,Small
bitmaps=Logo
aux=aux.plc
transparency=0
zorder=0
waiting=0
fontsontarget=0
remotedisplay=0
savescreen=0
joypad=0
pagenotify=1
inlinedeclaration=1
