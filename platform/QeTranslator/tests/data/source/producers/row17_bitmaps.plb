VAR_GLOBAL CONSTANT
	{G:"Bitmaps"}
	arrow : ARRAY[ 0..19 ] OF WORD :=
		16#0004,16#0000,		(* Bitmap size dim x *)
		16#0004,16#0000,		(* Bitmap size dim y *)
		16#0000,16#8000,		(* Transparency color *)
		16#0010,16#0000,		(* Color depth *)
		6(16#FFFF),16#0000,
		5(16#001F); {EMBEDDED}
	logo AT ConstDb : ARRAY[ 0..111 ] OF BYTE := 112(0); { INIT: "logo.plk+12" }
END_VAR
