// The report viewer: a posted form names the report and whom it is about, and the viewer's page gives the address
// under which that rendering can be exported. The HTML export of the grade report is what KOVA reads.
import { demand, demandFields, page } from '../web/answers.js';
import { html, plainDocument, raw } from '../web/html.js';
import { Tickets } from '../web/tickets.js';
import { reportOf } from '../world/grades.js';
import { signedIn } from './sessions.js';
import { portal } from './site.js';

const viewerPath = '/OpDotNet/Commun/Assistant/Reporting/MSReportViewer.aspx';
const exportPath = '/OpDotNet/Reserved.ReportViewerWebControl.axd';
const gradeReport = {
  EntityType: '26',
  ViewId: '134',
  ReportType: 'ANNUAIRE',
  BaseContentType: '30',
  ApplicationAccess: '142',
  BaseObjectId: '134',
};

/** Renderings that can be exported, each by the session that asked for it. */
const executions = new Tickets();

const decimal = (number) => String(number).replace('.', ',');

// The viewer writes its settings as a script, where "&" is escaped as JSON allows.
function viewerPage(executionId) {
  const exportBase = `${exportPath}?ExecutionID=${executionId}&ControlID=ctl00_rv&Culture=1036&OpType=Export&FileName=Releve&ContentDisposition=OnlyHtmlInline&Format=`;
  const settings = JSON.stringify({ ReportViewerId: 'ctl00_rv', ExportUrlBase: exportBase, PageCount: 1 });
  return plainDocument(
    'Rapport',
    html`<form method="post" action="MSReportViewer.aspx" id="aspnetForm">
<input type="hidden" name="__VIEWSTATE" value="/wEPDwUKMTY1NDU2MTA1Mg9kFgJmD2QWAgIDD2QWAg">
<div id="ctl00_rv"><div class="WaitControl">Chargement…</div></div>
<script type="text/javascript">Sys.Application.add_init(function() {
$create(Microsoft.Reporting.WebFormsClient._InternalReportViewer, ${raw(settings.replaceAll('&', '\\u0026'))}, null, null, $get("ctl00_rv"));
});</script>
</form>`,
  );
}

// The rendering nests its tables, names its cells by generated classes and leaves most tags open.
function evaluationRow({ subject, coefficient, grade }, index) {
  const mark = grade === undefined ? raw('&nbsp;') : html`<DIV>${decimal(grade)}</DIV>`;
  return html`<TR><TD class="a145c">${subject}<TD class="a149c">${index + 1}<TD class="a153c">${decimal(coefficient)}
<TD class="a157c">${mark}</TR>
`;
}

// Some of the viewer's headings span the table and have no class of their own, and some write a no-break space.
function block(kind, { unit }, evaluations, index) {
  const title = html`${unit.code} - ${unit.title}`;
  const heading =
    index % 3 === 2
      ? html`<TR><TD colspan="4" class="a140">${kind}&nbsp;${title}</TD></TR>`
      : html`<TR><TD class="a136c" colspan=4><SPAN>${kind} ${title}</SPAN></TD></TR>`;
  return html`${heading}
${evaluations.map(evaluationRow)}`;
}

function reportPage(student) {
  const { units } = reportOf(student);
  const blocks = units.flatMap((entry, index) => [
    block('Evaluation', entry, entry.evaluations, index),
    entry.resit ? block('Rattrapage', entry, entry.resit, index) : [],
  ]);
  return html`<HTML><HEAD><META http-equiv="Content-Type" content="text/html; charset=utf-8"><TITLE>Releve</TITLE>
<STYLE>.a136c{font-weight:bold}.a145c{padding-left:8pt}</STYLE></HEAD>
<BODY><DIV id="oReportDiv"><TABLE cellspacing=0 cellpadding=0><TR><TD id="oReportCell">
<TABLE cellspacing=0 cellpadding=0 class="a4">
<TR><TD class="a5c">RELEVE DE NOTES PROVISOIRE</TD></TR>
<TR><TD class="a9c"><DIV>${student.name}</DIV></TD></TR>
<TR><TD class="a12">Etudiant : ${student.id}<TD class="a13">Année ${new Date().getFullYear()}</TR>
<TR><TD><TABLE cellspacing=0 cellpadding=0 class="a130">
<TR><TD class="a133">Matière<TD class="a134">N°<TD class="a135">Coeff.<TD class="a135">Note</TR>
${units.length ? blocks : html`<TR><TD colspan=4>Aucune note</TD></TR>`}
</TABLE></TD></TR></TABLE>
</TD></TR></TABLE></DIV></BODY></HTML>`;
}

portal.post(
  viewerPath,
  signedIn(({ form }, session) => {
    demandFields(form, gradeReport);
    demand(form.getAll('EntityIds').length === 1, 'EntityIds must be given once');
    demand(form.get('EntityIds') === session.user.id, 'Accès refusé à cette fiche', 403);
    return page(viewerPage(executions.issue({ session, user: session.user })));
  }),
);

portal.get(
  exportPath,
  signedIn(({ query }, session) => {
    demandFields(query, { OpType: 'Export', Format: 'HTML4.0', ContentDisposition: 'OnlyHtmlInline' });
    const execution = executions.get(query.get('ExecutionID'));
    demand(execution?.session === session, 'ExecutionID inconnu ou expiré', 404);
    return page(reportPage(execution.user));
  }),
);
