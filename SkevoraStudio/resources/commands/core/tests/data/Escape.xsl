<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:exsl="http://exslt.org/common" extension-element-prefixes="exsl">
  <xsl:template match="/">
    <exsl:document href="escaped.txt" method="text">written by a project's stylesheet</exsl:document>
    <html><body>done</body></html>
  </xsl:template>
</xsl:stylesheet>
