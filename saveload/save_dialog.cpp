/*
 * Adds a preview of the selected save file to the common file dialog. The constructor hooks in the
 * child template, OnInitDialog prepares the controls, and each file name change runs
 * UpdatePreview, which fills picture and texts from the file's header block, or ClearPreview when
 * that fails. The dialog owns a file bitmap and a blank one, and the picture control shows one of
 * them by handle. m_strShownPath names the file on show and is empty while the preview is blank.
 */
#include "saveload/save_dialog.h"

#include <cstdio>
#include <cstring>

#include "saveload/save_header.h"
#include "saveload/save_messages.h"

namespace {

// Template 131: a child dialog of 420 x 84 dialog units in "MS Shell Dlg" 8
// with the picture on the left, seven labels and seven values.
constexpr DWORD kTemplateStyle = 0x5608044c;
constexpr DWORD kBitmapStyle = SS_BITMAP;
constexpr DWORD kTextStyle = SS_LEFT;

// Label and value IDs must each run on without a gap, because the code reaches a row by adding it
// to the first ID: row 2 is label 1003 and value 1011.
const DialogItemTemplate kItems[] = {
    {IDC_PREVIEW_IMAGE, "STATIC", kBitmapStyle, 4, 0, 20, 20, ""},
    {1001, "STATIC", kTextStyle, 100, 4, 54, 8, "Static"},
    {1002, "STATIC", kTextStyle, 100, 15, 54, 8, "Static"},
    {1003, "STATIC", kTextStyle, 100, 26, 54, 8, "Static"},
    {1004, "STATIC", kTextStyle, 100, 37, 54, 8, "Static"},
    {1005, "STATIC", kTextStyle, 100, 48, 54, 8, "Static"},
    {1006, "STATIC", kTextStyle, 100, 59, 54, 8, "Static"},
    {1007, "STATIC", kTextStyle, 100, 70, 54, 8, "Static"},
    {1009, "STATIC", kTextStyle, 154, 4, 262, 8, "Static"},
    {1010, "STATIC", kTextStyle, 154, 15, 262, 8, "Static"},
    {1011, "STATIC", kTextStyle, 154, 26, 262, 8, "Static"},
    {1012, "STATIC", kTextStyle, 154, 37, 262, 8, "Static"},
    {1013, "STATIC", kTextStyle, 154, 48, 262, 8, "Static"},
    {1014, "STATIC", kTextStyle, 154, 59, 262, 8, "Static"},
    {1015, "STATIC", kTextStyle, 154, 70, 262, 8, "Static"},
};
const DialogTemplate kTemplate = {IDD_SAVE_PREVIEW, kTemplateStyle, 420, 84, "MS Shell Dlg", 8,
                                  kItems, int(sizeof kItems / sizeof kItems[0])};

// The order must match the rows that SetPreviewTexts fills.
const MessagePair* const kLabels[PREVIEW_TEXT_ROWS] = {&kLabelGameName, &kLabelGameTime, &kLabelCityName,
                                                       &kLabelCompanyName};

constexpr size_t kBmpFileHeader = 14;
constexpr size_t kBmpInfoHeader = 40;

// Copied bytewise because a field inside the image need not be aligned for a direct read.
uint32_t ReadU32(const BYTE* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

void RegisterSavePreviewTemplate() { RegisterDialogTemplates(&kTemplate, 1); }

IMPLEMENT_DYNAMIC(CFileDialogThumbnail, CFileDialog)

BEGIN_MESSAGE_MAP(CFileDialogThumbnail, CFileDialog)
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_HELPINFO()
END_MESSAGE_MAP()

CFileDialogThumbnail::CFileDialogThumbnail(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName,
                                           DWORD flags, LPCSTR filter, CWnd* parent)
    : CFileDialog(openFileDialog, defaultExtension, fileName, flags & ~OFN_ENABLESIZING, filter, parent)
{
    RegisterSavePreviewTemplate();
    m_ofn.Flags |= OFN_ENABLETEMPLATE;
    m_ofn.hInstance = AfxGetInstanceHandle();
    m_ofn.lpTemplateName = MAKEINTRESOURCEA(IDD_SAVE_PREVIEW);
}

// The empty text for other rows lets OnInitDialog run over all seven labels and blank the last
// three.
const char* CFileDialogThumbnail::GetPreviewLabel(int row)
{
    return row >= 0 && row < PREVIEW_TEXT_ROWS ? kLabels[row]->Get() : "";
}

BOOL CFileDialogThumbnail::IsFileHandleValid(const CFile* file)
{
    return file && file->m_hFile != CFile::hFileNull ? TRUE : FALSE;
}

BOOL CFileDialogThumbnail::OnInitDialog()
{
    CFileDialog::OnInitDialog();
    m_Preview.SubclassDlgItem(IDC_PREVIEW_IMAGE, this);
    {
        CClientDC dc(&m_Preview);
        m_BlankBitmap.CreateCompatibleBitmap(&dc, int(SAVE_THUMBNAIL_SIDE), int(SAVE_THUMBNAIL_SIDE));
    }
    // Needs the subclassed control and the blank bitmap from the steps above.
    SetPreviewImage();
    for (int row = 0; row < m_nLabelCount; ++row) {
        SetDlgItemText(IDC_PREVIEW_LABEL + row, GetPreviewLabel(row));
        SetDlgItemText(IDC_PREVIEW_VALUE + row, "");
    }
    m_strShownPath.Empty();
    m_UnderlinePen.CreatePen(PS_SOLID, 1, PREVIEW_UNDERLINE);
    return TRUE;
}

void CFileDialogThumbnail::OnFileNameChange()
{
    if (!UpdatePreview())
        ClearPreview();
}

// A path already on show is not read again; an empty path equals the empty shown path and so
// counts as shown. The path is recorded last, so a file that fails on the way is never taken for
// the one on show.
int CFileDialogThumbnail::UpdatePreview()
{
    const CString path = GetPathName();
    if (path == m_strShownPath)
        return 1;
    SaveHeaderView view;
    if (!OpenHeaderView(path, &view))
        return 0;
    CClientDC dc(&m_Preview);
    if (!CreatePreviewBitmap(view, &dc))
        return 0;
    // CreatePreviewBitmap has just deleted the previous file bitmap, so the control must get the
    // new handle here.
    m_Preview.SetBitmap(m_FileBitmap);
    SetPreviewTexts(view);
    m_strShownPath = path;
    view.Close();
    return 1;
}

int CFileDialogThumbnail::CreatePreviewBitmap(const SaveHeaderView& view, CDC* dc)
{
    // The BMP image lies whole inside the header block (the view checked its
    // size); its pixel offset and info header come from the file, so both
    // are checked against the image before they are used.
    const BYTE* bmp = view.GetBmpImage();
    if (!bmp || bmp[0] != 'B' || bmp[1] != 'M')
        return 0;
    const uint32_t pixelOffset = ReadU32(bmp + 10);
    const BYTE* infoBytes = bmp + kBmpFileHeader;
    BITMAPINFOHEADER info{};
    std::memcpy(&info, infoBytes, sizeof info);
    // A negative height is valid and means rows stored top down. The limits on width and height
    // also keep the size computed below small.
    if (info.biSize < kBmpInfoHeader || info.biSize > SAVE_BMP_IMAGE_BYTES - kBmpFileHeader || info.biWidth <= 0 ||
        info.biWidth > 4096 || info.biHeight == 0 || info.biHeight > 4096 || info.biHeight < -4096 ||
        (info.biBitCount != 16 && info.biBitCount != 24 && info.biBitCount != 32) || info.biCompression != BI_RGB)
        return 0;
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes, so the stride
    // is 16.
    const uint64_t stride = ((uint64_t(info.biWidth) * info.biBitCount / 8) + 3) & ~uint64_t{3};
    const uint64_t rows = uint64_t(info.biHeight < 0 ? -int64_t(info.biHeight) : info.biHeight);
    // The offset is compared with the image size first, so the subtraction after it cannot wrap
    // around.
    if (pixelOffset < kBmpFileHeader + info.biSize || pixelOffset > SAVE_BMP_IMAGE_BYTES ||
        stride * rows > SAVE_BMP_IMAGE_BYTES - pixelOffset)
        return 0;
    HBITMAP bitmap = CreateDIBitmap(dc ? dc->m_hDC : nullptr, &info, CBM_INIT, bmp + pixelOffset,
                                    reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS);
    if (!bitmap)
        return 0;
    // The old bitmap must be deleted before Attach, which would otherwise overwrite its handle and
    // leak it.
    m_FileBitmap.DeleteObject();
    m_FileBitmap.Attach(bitmap);
    return 1;
}

void CFileDialogThumbnail::SetPreviewTexts(const SaveHeaderView& view)
{
    char date[64];
    const int year = view.GetYear();
    // Year 850 shows as 0850, and year 12000 with all five digits.
    std::snprintf(date, sizeof date, year >= 10000 ? "%d/%02d/%02d %02d:%02d:%02d" : "%04d/%02d/%02d %02d:%02d:%02d",
                  year, view.GetMonth(), view.GetDay(), view.GetHour(), view.GetMinute(), view.GetSecond());
    SetDlgItemText(IDC_PREVIEW_VALUE + 0, view.GetText(1));
    SetDlgItemText(IDC_PREVIEW_VALUE + 1, date);
    SetDlgItemText(IDC_PREVIEW_VALUE + 2, view.GetText(2));
    SetDlgItemText(IDC_PREVIEW_VALUE + 3, view.GetText(3));
}

void CFileDialogThumbnail::ClearPreview()
{
    SetPreviewImage();
    for (int row = 0; row < m_nLabelCount; ++row)
        SetDlgItemText(IDC_PREVIEW_VALUE + row, "");
    // Without this, choosing the earlier file again after an unreadable one would match the old
    // path and leave the preview blank.
    m_strShownPath.Empty();
}

void CFileDialogThumbnail::SetPreviewImage()
{
    if (!m_Preview.m_hWnd)
        return;
    // The blank is set only when the control shows something else, which spares a needless redraw.
    // Without a blank bitmap the control is emptied.
    HBITMAP blank = m_BlankBitmap;
    if (!blank)
        m_Preview.SetBitmap(nullptr);
    else if (m_Preview.GetBitmap() != blank)
        m_Preview.SetBitmap(blank);
}

// The line runs from the label's lower left corner to the value's lower right one. Window
// rectangles are in screen coordinates, so both ends are mapped to the dialog's client area. The
// caller selects the pen.
void CFileDialogThumbnail::DrawLabelUnderline(CDC* dc, int row)
{
    HWND label = ::GetDlgItem(m_hWnd, IDC_PREVIEW_LABEL + row);
    HWND value = ::GetDlgItem(m_hWnd, IDC_PREVIEW_VALUE + row);
    if (!label || !value)
        return;
    RECT l{}, v{};
    ::GetWindowRect(label, &l);
    ::GetWindowRect(value, &v);
    POINT ends[2] = {{l.left, l.bottom}, {v.right, v.bottom}};
    MapWindowPoints(nullptr, m_hWnd, ends, 2);
    dc->MoveTo(ends[0].x, ends[0].y);
    dc->LineTo(ends[1].x, ends[1].y);
}

void CFileDialogThumbnail::OnPaint()
{
    {
        // The inner block ends this paint DC before the base class handles the message, and the
        // old pen goes back first so that m_UnderlinePen is not left selected.
        CPaintDC dc(this);
        CPen* previous = dc.SelectObject(&m_UnderlinePen);
        for (int row = 0; row < PREVIEW_TEXT_ROWS; ++row)
            DrawLabelUnderline(&dc, row);
        if (previous)
            dc.SelectObject(previous);
    }
    CFileDialog::OnPaint();
}

// The control lets go of its bitmap before both are deleted, so it never holds a dead handle. It
// has no window if the dialog ends before OnInitDialog attached it.
void CFileDialogThumbnail::OnDestroy()
{
    if (m_Preview.m_hWnd)
        m_Preview.SetBitmap(nullptr);
    m_FileBitmap.DeleteObject();
    m_BlankBitmap.DeleteObject();
    CFileDialog::OnDestroy();
}

BOOL CFileDialogThumbnail::OnHelpInfo(HELPINFO* info)
{
    // Covers IDs 1000 to 1015, the preview's own controls, whose help requests do not reach the
    // base class.
    if (info && info->iCtrlId >= IDC_PREVIEW_IMAGE && info->iCtrlId <= IDC_PREVIEW_VALUE + PREVIEW_ROWS - 1)
        return FALSE;
    return CFileDialog::OnHelpInfo(info);
}
