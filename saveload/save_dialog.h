// The open and save file dialog of the save/load flows: the common file
// dialog with a child template below the file list that previews the
// selected save file: the 128 x 128 thumbnail of its header block and four
// lines (game name, game date and time, city name, company name), each
// label underlined. Made, run and deleted by CSaveLoad::RunFileDialog.
#pragma once

#include "platform/window/afxdlgs.h"
#include "platform/system/file.h"

class SaveHeaderView;

// The child template and its items.
constexpr UINT IDD_SAVE_PREVIEW = 131;
constexpr int IDC_PREVIEW_IMAGE = 1000;
constexpr int IDC_PREVIEW_LABEL = 1001;  // 1001..1007
constexpr int IDC_PREVIEW_VALUE = 1009;  // 1009..1015
constexpr int PREVIEW_ROWS = 7;
constexpr int PREVIEW_TEXT_ROWS = 4;
constexpr COLORREF PREVIEW_UNDERLINE = 0xB0B0B0;

// Puts the child template into the program's dialog templates (once).
void RegisterSavePreviewTemplate();

class CFileDialogThumbnail : public CFileDialog {
    DECLARE_DYNAMIC(CFileDialogThumbnail)
public:
    // OFN_ENABLESIZING is taken out of the flags (the template does not
    // grow); the child template is the preview's.
    CFileDialogThumbnail(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags,
                         LPCSTR filter, CWnd* parent);

    BOOL OnInitDialog() override;
    // The preview of the dialog's current path; 1 when it shows (or already
    // showed) that file, 0 when the file has no readable header block or
    // no bitmap could be made of it.
    int UpdatePreview();
    // The header's BMP as a bitmap for `dc`, replacing the file bitmap (the
    // old one is deleted); 0 with the old one kept when it cannot be made.
    int CreatePreviewBitmap(const SaveHeaderView& view, CDC* dc);
    void SetPreviewTexts(const SaveHeaderView& view);
    // The blank picture and empty values, no shown path.
    void ClearPreview();
    void SetPreviewImage();
    // Label text of rows 0..3, the empty text otherwise.
    static const char* GetPreviewLabel(int row);
    static BOOL IsFileHandleValid(const CFile* file);

    CStatic m_Preview;
    CBitmap m_FileBitmap;
    CBitmap m_BlankBitmap;
    int m_nLabelCount = PREVIEW_ROWS;
    CString m_strShownPath;
    CPen m_UnderlinePen;

protected:
    void OnFileNameChange() override;
    void OnPaint();
    void OnDestroy();
    BOOL OnHelpInfo(HELPINFO* info);
    void DrawLabelUnderline(CDC* dc, int row);
    DECLARE_MESSAGE_MAP()
};
