<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes"/>
  <xsl:param name="prjTitle"/>
  <xsl:param name="prjDate"/>
  <xsl:param name="prjTime"/>
  <xsl:template match="/">
    <html>
      <head><title><xsl:value-of select="$prjTitle"/></title></head>
      <body>
        <h1><xsl:value-of select="$prjTitle"/></h1>
        <p>Generated <xsl:value-of select="$prjDate"/> at <xsl:value-of select="$prjTime"/></p>
        <xsl:for-each select="//*[@name]">
          <h2><xsl:value-of select="@name"/></h2>
          <img src="docImages/{@name}.bmp" alt="{@name}"/>
        </xsl:for-each>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
