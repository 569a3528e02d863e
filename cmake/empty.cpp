// Placeholder translation unit for a folder whose sources have not landed yet.
