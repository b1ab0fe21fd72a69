	MOV r0, #1
	ADD r1, r0, r2, LSL #3
	LDR r3, [r4, #-8]!
	STMFD sp!, {r4-r7, lr}
	B label
label:
	VADD.F32 s0, s1, s2
	VLDR d1, [r0, #16]
	BX lr
	LDR r0, =0x12345678
	CMP r0, #0x3FC
	MOVW r2, #0xFFFF
	IT EQ
	ADDEQ r0, r0, #1
