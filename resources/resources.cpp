// Resources of the program (window layouts, pictures, report templates) are added here as .qrc files.
