// Independent judge of the find engine's matching: runs each expression with JavaScript's own RegExp over its
// text and prints, one line per case, the offsets of the matches (comma separated), stepping over the
// delimiter that a whole-word match starts with.
// Input (file named by the first argument): blocks of four lines per case: the expression source, the flags
// ("i" or empty), the number of the pattern's own groups (-1 when the expression is no whole-word form), and
// the text with "\n" written as the two characters backslash and n.
'use strict';
const fs = require('fs');
const lines = fs.readFileSync(process.argv[2], 'latin1').split('\n');
const out = [];
for (let i = 0; i + 3 < lines.length; i += 4) {
    const source = lines[i];
    const flags = lines[i + 1];
    const own = parseInt(lines[i + 2], 10);
    const text = lines[i + 3].replace(/\\n/g, '\n').replace(/\\r/g, '\r');
    const re = new RegExp(source, 'g' + flags);
    const offsets = [];
    let m;
    while ((m = re.exec(text)) !== null) {
        let offset = m.index;
        if (own >= 0 && (m[1] !== undefined || m[2 + 2 * own] !== undefined))
            offset += 1;
        offsets.push(offset);
        if (m[0].length === 0)
            re.lastIndex += 1;
    }
    out.push(offsets.join(','));
}
process.stdout.write(out.join('\n') + '\n');
