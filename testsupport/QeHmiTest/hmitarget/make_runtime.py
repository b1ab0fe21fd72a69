#!/usr/bin/env python3
"""Writes HmiRuntime.plc, the fixture's HMI runtime library: every routine of routines.txt as a function
returning USINT, one function block per control kind and version with the inputs of the kind's block (and
accMode) and sysLangID. Run it after changing routines.txt or the tables below."""
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))

# Inputs of the control blocks in their order; "name[a..b]" is an array input.
INPUTS = {
    'animation': 'wHnd x1 y1 x2 y2 style bordPts bordCol pBmpArr pCaseArr nArrEl pBmpDef pSelVar type pVisVar',
    'button': 'wHnd x1 y1 x2 y2 pFont pText pSelText pImage pSelImage fResStr format style bordPts textCol bordCol '
              'fillCol order textSelCol bordSelCol fillSelCol pVisVar pTransp pPressVar pSelVar type',
    'checkbox': 'wHnd x1 y1 x2 y2 style foreCol bckCol foreSelCol bckSelCol bordCol bordPts order rw pVar isParam '
                'pVisVar pSelVar',
    'combobox': 'wHnd x1 y1 x2 y2 pFont foreCol bckCol bordPts bordCol foreSelCol bckSelCol rw pVar pVisVar szpVar '
                'lineNr style order type isParam enumId pSelVar pEnumId',
    'custom': 'wHnd x1 y1 x2 y2 wCtrlID pVisVar refr',
    'edit': 'wHnd x1 y1 x2 y2 pFont style foreCol bckCol bordPts bordCol rw pVar order pVisVar foreSelCol bckSelCol '
            'refr type enumId pVarMin pVarMax pLabel format pCanSel pEnumId',
    'image': 'wHnd x1 px1 type_x y1 py1 type_y dx dy style floating bordPts bordCol pBmp pVisVar',
    'line': 'x1 y1 x2 y2 bordPts bordCol',
    'progress': 'wHnd x1 y1 x2 y2 style bordPts bordCol barCol pVar pVisVar format type bckCol pMin pMax',
    'rect': 'x1 y1 x2 y2 transp bordPts bordCol bckCol',
    'static': 'wHnd x y pFont foreCol bckCol fResStr pString pVisVar format style bordPts bordCol selBackCol '
              'selForeCol pRefrVar pSelVar numChars',
    'textbox': 'wHnd x1 y1 x2 y2 pFont foreCol bckCol bordPts bordCol rw pVar pVisVar szpVar lineNr',
    'chart': 'wHnd x1 x2 y1 y2 pFont style bordPts bordCol backCol tyNSamples pNSamples tyXOffset pXOffset format '
             'formatLeft formatRight tyXData pXData tyTrackLeft pTrackLeft pTrackRight tyTrackRight XLabelCol GridCol '
             'BorderGridCol iDotStep iSampleBuffer fGrid iDivGridX iDivGridY iXLabelDiv tyXScaleType pXScale '
             'pClearVar pVisVar pRefrVar arTrkData[0..7] arTrkType[0..7] arTrkCol[0..7] arTrkScaleY[0..7] '
             'arTrkScaleYType[0..7] arTrkOffset[0..7] arTrkOffsetType[0..7] arTrkVis[0..7] iYLabelDiv[0..7] '
             'arXBars[0..2] arXBarsType[0..2] arXBarsCol[0..2] arTrkMinScale[0..7] arTrkBarValue[0..23] '
             'arTrkBarValueType[0..23] arTrkBarName[0..23] arTrkBarCol[0..23] arTrkLineWidth[0..7] rulerXBigMarks '
             'rulerXSmallMarks rulerYBigMarks rulerYSmallMarks bEmbeddedXFormat bShowAcquisitions XAxisMode '
             'arTrkYAxisMode[0..7] maxNSamples',
}

# Block type names by version: (kind, base, versions, plain name at version 0).
TYPES = [
    ('animation', 'Animation', range(0, 3), True), ('button', 'Button', range(0, 6), True),
    ('checkbox', 'CheckBox', range(0, 3), False), ('combobox', 'ComboBox', range(0, 4), False),
    ('custom', 'CustomCtrl', [None], True), ('edit', 'EditBox', range(0, 4), True),
    ('image', 'Image', range(0, 3), True), ('line', 'Line', range(0, 2), False),
    ('progress', 'Progress', range(0, 3), True), ('rect', 'Rect', range(0, 2), False),
    ('static', 'Static', range(0, 3), True), ('textbox', 'TextBox', [None], True),
    ('chart', 'Chart', [0, 2], True), ('chart', 'Trend', [None], True),
]



def input_type(name):
    if re.match(r'p[A-Z]', name) or name.endswith('Col') or name in ('format', 'formatLeft', 'formatRight'):
        return 'UDINT'
    if name.startswith('ty') or name.startswith('type') or name.endswith('Type'):
        return 'USINT'
    if name in ('fResStr', 'fGrid', 'rw', 'isParam', 'transp', 'floating', 'refr') or re.match(r'b[A-Z]', name):
        return 'BOOL'
    return 'UINT'


# Outputs the generated code reads besides res: an image's refresh request and its drawn and remembered
# corners (the image refresh of moving images).
OUTPUTS = {'image': ['reqRefr : BOOL', 'abs_x1 : UINT', 'mem_x1 : UINT', 'abs_y1 : UINT', 'mem_y1 : UINT']}


def block(type_name, kind):
    lines = ['FUNCTION_BLOCK %s' % type_name, '', 'VAR_INPUT']
    for item in INPUTS[kind].split():
        m = re.match(r'(\w+)\[(\d+)\.\.(\d+)\]$', item)
        if m:
            lines.append('\t%s : ARRAY[ %s..%s ] OF %s;' % (m.group(1), m.group(2), m.group(3), input_type(m.group(1))))
        else:
            lines.append('\t%s : %s;' % (item, input_type(item)))
    lines += ['\taccMode : USINT;', 'END_VAR', '', 'VAR_OUTPUT', '\tres : USINT;']
    lines += ['\t%s;' % output for output in OUTPUTS.get(kind, [])]
    lines += ['END_VAR', '', '{CODE:ST}',
              'res := accMode;', '', 'END_FUNCTION_BLOCK', '']
    return '\n'.join(lines)


def routines():
    out = []
    for line in open(os.path.join(HERE, 'routines.txt')):
        if line.strip() and not line.startswith('#'):
            fields = line.split()
            out.append((fields[0], fields[1:]))
    return out


def main():
    parts = ['(* HMI runtime library of the test display: the routines the generated page code calls and the',
             '   control blocks by version. Written by make_runtime.py. *)', '',
             'VAR_GLOBAL', '\tsysLangID : UINT;', 'END_VAR', '']
    # The HMI type constants (tyBool ... tyUndefined) belong to the generated code's constant block, not to
    # the library: declared in both, the project would not build.
    for name, types in routines():
        parts += ['FUNCTION %s : USINT' % name, '']
        if types:
            parts.append('VAR_INPUT')
            parts += ['\targ%d : %s;' % (i + 1, t) for i, t in enumerate(types)]
            parts += ['END_VAR', '']
        parts += ['{CODE:ST}', '%s := 0;' % name, '', 'END_FUNCTION', '']
    for kind, base, versions, plain in TYPES:
        for version in versions:
            name = base if version is None or (plain and version == 0) else '%s%02d' % (base, version)
            parts.append(block(name, kind))
    with open(os.path.join(HERE, 'HmiRuntime.plc'), 'w', newline='\n') as out:
        out.write('\n'.join(parts))


if __name__ == '__main__':
    main()
