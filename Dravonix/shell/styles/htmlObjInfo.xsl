<?xml version="1.0" encoding="UTF-8"?>
<!-- The properties pane's page of one symbol or library: the IDE hands it a document whose root element names
     the kind (program, functionBlock, function, method, operator, macro, vars, structs, enums, subranges,
     typedefs, interface, methodPrototype, lib). DRABRRESPNG stands for the folder of the installed pictures. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="no" doctype-system="about:legacy-compat"/>

  <xsl:template match="/">
    <html lang="en">
      <head>
        <title><xsl:value-of select="*/@name"/></title>
        <link rel="stylesheet" href="htmlObjInfo.css"/>
      </head>
      <body>
        <xsl:apply-templates select="*"/>
      </body>
    </html>
  </xsl:template>

  <!-- The heading: the kind's picture, the name and the kind. -->
  <xsl:template name="heading">
    <xsl:param name="kind"/>
    <xsl:param name="picture"/>
    <table class="Heading" cellspacing="0" cellpadding="2">
      <tr>
        <td valign="middle"><img src="DRABRRESPNG/{$picture}.png" width="16" height="16" alt=""/></td>
        <td valign="middle"><span class="Textual_big"><xsl:value-of select="@name"/></span></td>
      </tr>
    </table>
    <p class="Kind"><xsl:value-of select="$kind"/>
      <xsl:if test="@language"> &#8211; <xsl:value-of select="@language"/></xsl:if>
      <xsl:if test="@returnType"> &#8211; returns <b><xsl:value-of select="@returnType"/></b></xsl:if>
    </p>
    <xsl:if test="@owner"><p>Owner: <b><xsl:value-of select="@owner"/></b></p></xsl:if>
    <xsl:if test="@extends"><p>Extends: <b><xsl:value-of select="@extends"/></b></p></xsl:if>
    <xsl:if test="inherits"><p>Inherits from: <xsl:for-each select="inherits"><b><xsl:value-of select="@name"/></b><xsl:if test="position() != last()">, </xsl:if></xsl:for-each></p></xsl:if>
    <xsl:if test="implements"><p>Implements: <xsl:for-each select="implements"><b><xsl:value-of select="@name"/></b><xsl:if test="position() != last()">, </xsl:if></xsl:for-each></p></xsl:if>
    <xsl:if test="@icon"><p><img src="{@icon}" alt="icon"/></p></xsl:if>
    <xsl:call-template name="description"/>
  </xsl:template>

  <xsl:template name="description">
    <xsl:variable name="text" select="concat(descr, @descr)"/>
    <xsl:if test="string-length($text) &gt; 0">
      <p class="Description"><xsl:value-of select="$text"/></p>
    </xsl:if>
  </xsl:template>

  <!-- A table of variables (var and const elements) of the element, by section. -->
  <xsl:template name="variables">
    <xsl:param name="caption" select="'Variables'"/>
    <xsl:if test="var|const">
      <h3><xsl:value-of select="$caption"/></h3>
      <table class="Vars" cellspacing="0" cellpadding="3" border="1">
        <tr><th>Name</th><th>Type</th><th>Section</th><th>Initial value</th><th>Description</th></tr>
        <xsl:for-each select="var|const">
          <tr>
            <td><b><xsl:value-of select="@name"/></b></td>
            <td><xsl:value-of select="@type"/></td>
            <td><xsl:value-of select="@section"/><xsl:if test="@address"> AT <xsl:value-of select="@address"/></xsl:if></td>
            <td><xsl:value-of select="@init"/></td>
            <td><xsl:value-of select="@descr"/></td>
          </tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>

  <xsl:template match="program">
    <xsl:call-template name="heading"><xsl:with-param name="kind" select="'Program'"/><xsl:with-param name="picture" select="'program'"/></xsl:call-template>
    <xsl:call-template name="variables"/>
  </xsl:template>

  <xsl:template match="functionBlock">
    <xsl:call-template name="heading"><xsl:with-param name="kind" select="'Function block'"/><xsl:with-param name="picture" select="'functionblock'"/></xsl:call-template>
    <xsl:call-template name="variables"/>
    <xsl:if test="method">
      <h3>Methods</h3>
      <table class="Vars" cellspacing="0" cellpadding="3" border="1">
        <tr><th>Name</th><th>Returns</th><th>Inputs</th><th>Description</th></tr>
        <xsl:for-each select="method">
          <tr>
            <td><b><xsl:value-of select="@name"/></b></td>
            <td><xsl:value-of select="@returnType"/></td>
            <td><xsl:for-each select="var"><xsl:value-of select="@name"/> : <xsl:value-of select="@type"/><xsl:if test="position() != last()">, </xsl:if></xsl:for-each></td>
            <td><xsl:value-of select="descr"/></td>
          </tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>

  <xsl:template match="function">
    <xsl:call-template name="heading"><xsl:with-param name="kind" select="'Function'"/><xsl:with-param name="picture" select="'function'"/></xsl:call-template>
    <xsl:call-template name="variables"><xsl:with-param name="caption" select="'Inputs'"/></xsl:call-template>
  </xsl:template>

  <xsl:template match="method">
    <xsl:call-template name="heading"><xsl:with-param name="kind" select="'Method'"/><xsl:with-param name="picture" select="'method'"/></xsl:call-template>
    <xsl:call-template name="variables"><xsl:with-param name="caption" select="'Inputs'"/></xsl:call-template>
    <xsl:if test="prototype"><p>Implements the prototype of <b><xsl:value-of select="prototype/@owner"/></b></p></xsl:if>
  </xsl:template>

  <xsl:template match="operator">
    <xsl:call-template name="heading"><xsl:with-param name="kind" select="'Operator'"/><xsl:with-param name="picture" select="'operator'"/></xsl:call-template>
    <p>Inputs: <b><xsl:value-of select="@inputs"/></b></p>
  </xsl:template>

  <xsl:template match="macro">
    <xsl:call-template name="heading"><xsl:with-param name="kind" select="'Macro'"/><xsl:with-param name="picture" select="'macro'"/></xsl:call-template>
    <xsl:if test="param">
      <h3>Parameters</h3>
      <table class="Vars" cellspacing="0" cellpadding="3" border="1">
        <tr><th>Name</th><th>Description</th></tr>
        <xsl:for-each select="param"><tr><td><b><xsl:value-of select="@name"/></b></td><td><xsl:value-of select="@descr"/></td></tr></xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>

  <xsl:template match="vars">
    <xsl:for-each select="var|const">
      <table class="Heading" cellspacing="0" cellpadding="2">
        <tr>
          <td valign="middle"><img src="DRABRRESPNG/variable.png" width="16" height="16" alt=""/></td>
          <td valign="middle"><span class="Textual_big"><xsl:value-of select="@name"/></span></td>
        </tr>
      </table>
      <p class="Kind">Global variable<xsl:if test="local-name() = 'const'"> (constant)</xsl:if></p>
      <table class="Props" cellspacing="0" cellpadding="3">
        <tr><td>Type</td><td><b><xsl:value-of select="@type"/></b></td></tr>
        <xsl:if test="@address"><tr><td>Address</td><td><xsl:value-of select="@address"/></td></tr></xsl:if>
        <xsl:if test="@init"><tr><td>Initial value</td><td><xsl:value-of select="@init"/></td></tr></xsl:if>
        <xsl:if test="@retention"><tr><td>Retention</td><td><xsl:value-of select="@retention"/></td></tr></xsl:if>
      </table>
      <xsl:if test="@descr"><p class="Description"><xsl:value-of select="@descr"/></p></xsl:if>
    </xsl:for-each>
  </xsl:template>

  <xsl:template match="structs">
    <xsl:for-each select="struct">
      <xsl:call-template name="heading"><xsl:with-param name="kind" select="'Structure'"/><xsl:with-param name="picture" select="'struct'"/></xsl:call-template>
      <xsl:call-template name="variables"><xsl:with-param name="caption" select="'Members'"/></xsl:call-template>
    </xsl:for-each>
  </xsl:template>

  <xsl:template match="enums">
    <xsl:for-each select="enum">
      <xsl:call-template name="heading"><xsl:with-param name="kind" select="'Enumeration'"/><xsl:with-param name="picture" select="'enum'"/></xsl:call-template>
      <h3>Values</h3>
      <table class="Vars" cellspacing="0" cellpadding="3" border="1">
        <tr><th>Name</th><th>Value</th><th>Description</th></tr>
        <xsl:for-each select="element"><tr><td><b><xsl:value-of select="@name"/></b></td><td><xsl:value-of select="@value"/></td><td><xsl:value-of select="@descr"/></td></tr></xsl:for-each>
      </table>
    </xsl:for-each>
  </xsl:template>

  <xsl:template match="subranges">
    <xsl:for-each select="subrange">
      <xsl:call-template name="heading"><xsl:with-param name="kind" select="'Subrange'"/><xsl:with-param name="picture" select="'subrange'"/></xsl:call-template>
      <p>Type <b><xsl:value-of select="@type"/></b> from <b><xsl:value-of select="@min"/></b> to <b><xsl:value-of select="@max"/></b></p>
    </xsl:for-each>
  </xsl:template>

  <xsl:template match="typedefs">
    <xsl:for-each select="typedef">
      <xsl:call-template name="heading"><xsl:with-param name="kind" select="'Type definition'"/><xsl:with-param name="picture" select="'typedef'"/></xsl:call-template>
      <p>Type <b><xsl:value-of select="@type"/></b><xsl:if test="@init">, initial value <b><xsl:value-of select="@init"/></b></xsl:if></p>
    </xsl:for-each>
  </xsl:template>

  <xsl:template match="interface">
    <xsl:call-template name="heading"><xsl:with-param name="kind" select="'Interface'"/><xsl:with-param name="picture" select="'interface'"/></xsl:call-template>
    <xsl:if test="method">
      <h3>Method prototypes</h3>
      <table class="Vars" cellspacing="0" cellpadding="3" border="1">
        <tr><th>Name</th><th>Returns</th><th>Description</th></tr>
        <xsl:for-each select="method"><tr><td><b><xsl:value-of select="@name"/></b></td><td><xsl:value-of select="@returnType"/></td><td><xsl:value-of select="@descr"/></td></tr></xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>

  <xsl:template match="methodPrototype">
    <xsl:call-template name="heading"><xsl:with-param name="kind" select="'Method prototype'"/><xsl:with-param name="picture" select="'method'"/></xsl:call-template>
    <xsl:call-template name="variables"><xsl:with-param name="caption" select="'Inputs'"/></xsl:call-template>
  </xsl:template>

  <xsl:template match="lib">
    <xsl:call-template name="heading"><xsl:with-param name="kind" select="'Library'"/><xsl:with-param name="picture" select="'library'"/></xsl:call-template>
    <p>Version <b><xsl:value-of select="@version"/></b></p>
  </xsl:template>
</xsl:stylesheet>
