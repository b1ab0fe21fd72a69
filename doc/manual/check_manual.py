#!/usr/bin/env python3
"""The manual's own check: each page parses as HTML with its elements closed in order and ids that are unique on
the page; each internal link (href and src, relative, with or without "#anchor") reaches a file of the manual and,
when it names one, an id on that page; each page is reached from the contents; each help item of helpitems.xml
names a page and anchor that exist. Links to other sites are refused (the manual is read without a network).

    check_manual.py <manual folder>

Prints one line per fault and exits 1 when there is any."""
import html.parser
import os
import sys
import urllib.parse
import xml.etree.ElementTree as ET

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.ids, self.links, self.faults, self.open = [], [], [], []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if "id" in attrs:
            self.ids.append(attrs["id"])
        for name in ("href", "src"):
            if attrs.get(name) is not None:
                self.links.append(attrs[name])
        if tag not in VOID:
            self.open.append(tag)

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if not self.open or self.open[-1] != tag:
            self.faults.append("</%s> closes <%s> at line %d" % (tag, self.open[-1] if self.open else "nothing",
                                                                  self.getpos()[0]))
            if tag in self.open:
                while self.open and self.open.pop() != tag:
                    pass
            return
        self.open.pop()


def main():
    folder = os.path.abspath(sys.argv[1])
    faults = []
    pages = {}
    for name in sorted(os.listdir(folder)):
        if name.endswith(".html"):
            parser = Page()
            parser.feed(open(os.path.join(folder, name), encoding="utf-8").read())
            parser.close()
            if parser.open:
                parser.faults.append("unclosed <%s>" % ">, <".join(parser.open))
            dupes = {i for i in parser.ids if parser.ids.count(i) > 1}
            if dupes:
                parser.faults.append("ids used twice: %s" % ", ".join(sorted(dupes)))
            faults += ["%s: %s" % (name, f) for f in parser.faults]
            pages[name] = parser
    reached = {"index.html"}
    for name, parser in pages.items():
        for link in parser.links:
            url = urllib.parse.urlparse(link)
            if url.scheme or url.netloc:
                faults.append("%s: a link leaves the manual: %s" % (name, link))
                continue
            target = url.path or name
            path = os.path.normpath(os.path.join(folder, target))
            if not path.startswith(folder + os.sep) or not os.path.isfile(path):
                faults.append("%s: dead link %s" % (name, link))
                continue
            if name == "index.html":
                reached.add(target)
            if url.fragment:
                if target not in pages or url.fragment not in pages[target].ids:
                    faults.append("%s: no anchor %s" % (name, link))
    for name in pages:
        if name not in reached:
            faults.append("%s: not reached from the contents (index.html)" % name)
    items = ET.parse(os.path.join(folder, "helpitems.xml")).getroot()
    topics = set()
    for item in items.iter("item"):
        topic, page, anchor = item.get("topic"), item.get("file"), item.get("anchor")
        if topic.lower() in topics:
            faults.append("helpitems.xml: topic %s twice" % topic)
        topics.add(topic.lower())
        if page is None:
            page = "index.html"
        if page not in pages:
            faults.append("helpitems.xml: %s names no page of the manual: %s" % (topic, page))
        elif anchor and anchor not in pages[page].ids:
            faults.append("helpitems.xml: %s names no anchor %s#%s" % (topic, page, anchor))
    for fault in faults:
        print(fault)
    print("%d pages, %d help items, %d fault(s)" % (len(pages), len(topics), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
