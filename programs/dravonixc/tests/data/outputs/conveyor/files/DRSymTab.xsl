<?xml version="1.0" encoding="UTF-8"?>
<!-- Shows a symbol file (".sym.xml") in a browser: the application, its memory areas and every symbol. The
     build copies it beside the symbol file, which names it by its bare file name. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:template match="/symbolTable">
    <html>
      <head>
        <title>Symbols of <xsl:value-of select="application/@name"/></title>
        <style>
          body { font-family: sans-serif; font-size: 10pt; }
          table { border-collapse: collapse; }
          th, td { border: 1px solid #ccc; padding: 2px 6px; text-align: left; }
          th { background: #eee; }
          td.n { font-family: monospace; text-align: right; }
        </style>
      </head>
      <body>
        <h1>Symbols of <xsl:value-of select="application/@name"/></h1>
        <p>Code id <xsl:value-of select="application/@codeId"/>, target id <xsl:value-of select="application/@targetId"/>,
          resource <xsl:value-of select="application/@resource"/></p>
        <h2>Areas</h2>
        <table>
          <tr><th>area</th><th>base</th><th>size</th></tr>
          <xsl:for-each select="areas/area">
            <tr><td><xsl:value-of select="@letter"/></td><td class="n"><xsl:value-of select="@base"/></td>
              <td class="n"><xsl:value-of select="@size"/></td></tr>
          </xsl:for-each>
        </table>
        <h2>Symbols (<xsl:value-of select="symbols/@count"/>)</h2>
        <table>
          <tr><th>kind</th><th>path</th><th>type</th><th>address</th><th>size</th><th>bit</th><th>location</th></tr>
          <xsl:for-each select="symbols/*">
            <tr><td><xsl:value-of select="local-name()"/></td><td><xsl:value-of select="@path"/></td>
              <td><xsl:value-of select="@type"/></td><td class="n"><xsl:value-of select="@addr"/></td>
              <td class="n"><xsl:value-of select="@size"/></td><td class="n"><xsl:value-of select="@bit"/></td>
              <td><xsl:value-of select="@loc"/></td></tr>
          </xsl:for-each>
        </table>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
