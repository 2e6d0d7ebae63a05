import { page } from '../web/answers.js';
import { html } from '../web/html.js';

/** Wraps content as the portal does: in tables within tables, with spacer cells, stray tags and tags left open. */
export function nestedTables(content) {
  return html`<TABLE width="100%" border=0 cellspacing=0 cellpadding=0>
<TR><TD colspan=3><img src="/images/pixel.gif" height=4 width=1>
<TR valign=top><td width=8>&nbsp;<TD><font face="Verdana" size=2></span>
  <table class=Cadre width='100%'><tbody><tr><td class="CadreContenu" ><!-- contenu -->
${content}
  </td></tr></table></font>
<td width=8>&nbsp;</TD></TR>
</TABLE>`;
}

/** The answer that shows `content` in the portal's frame. The frame holds no form and no coloured cell. */
export function portalPage(title, content, status = 200) {
  const markup = html`<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0 Transitional//EN">
<html>
<HEAD><META http-equiv="Content-Type" content="text/html; charset=utf-8"><title>VELD - ${title}</title></HEAD>
<BODY leftmargin=0 topmargin=0>
${nestedTables(content)}
</BODY>
</html>`;
  return page(markup, status);
}
