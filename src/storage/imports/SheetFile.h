#pragma once

#include <QString>
#include <QStringList>

class ZipArchive;

// Word list lines from the first sheet of a workbook: the first column the term, the
// second the translation ("term#translation", or the term alone). Cells read as they
// are shown (numbers in their format, formulas as their last computed value); rows
// with both cells empty are skipped, and so is a first row that is a header: every
// cell of it bold, or the sheet marks it (the header row of a table or of a filter's
// range, an OpenDocument sheet's repeated header rows). Throws FileFormatError.

// An OOXML workbook (.xlsx, .xlsm, .xltx) whose main part is `workbookPart`.
QStringList ReadOoxmlWorkbookLines(const ZipArchive &zip, const QString &workbookPart);

// An OpenDocument spreadsheet (.ods, .ots).
QStringList ReadOdfSpreadsheetLines(const ZipArchive &zip);

// A number as a sheet shows it in the format `code` (the OOXML format code, e.g.
// "#,##0.00", "0%", "DD.MM.YYYY"; empty or "General" for the general format); dates
// count days from 1899-12-30 or, with `date1904`, from 1904-01-01.
QString FormatSheetNumber(double value, const QString &code, bool date1904 = false);
